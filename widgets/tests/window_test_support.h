#pragma once

#include "widgets/ask.h"
#include "widgets/control_geometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

namespace widgets::testing {

// Shows a window and makes it the active one, so that it takes keys.
[[nodiscard]] inline bool showActive(QWidget &window) {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// A key pressed and released on widget, as a person types it: the shortcuts and the widget see
// it. Unlike QTest::keyClick this keeps no guard on the widget, so the widget must outlive it.
inline void press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyPress(widget, key, modifiers);
    QTest::keyRelease(widget, key, modifiers);
}

// Each character of text typed into widget.
inline void type(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        QTest::keyPress(widget, c.toLatin1());
        QTest::keyRelease(widget, c.toLatin1());
    }
}

// Drags data over target at the point at and drops it there, as the window system delivers a
// drop: a widget takes a drop only after the drag has entered it and moved over it. True when
// both the entering and the drop were accepted.
inline bool dropOn(QWidget &target, const QMimeData &data, QPoint at = {4, 4}) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// Runs action once the event loop runs again, for instance inside a modal dialog's own loop.
class Soon {
public:
    explicit Soon(const std::function<void()> &action) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, action);
        m_timer.start(0);
    }

private:
    QTimer m_timer;
};

// Runs action inside the application's event loop; true when it ends the program (the loop
// returns 0) by the time the events it caused have run, a button's animated click among them.
[[nodiscard]] inline bool endsTheProgram(const std::function<void()> &action) {
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    const Soon run([&] {
        action();
        late.start(400);
    });
    return QCoreApplication::exec() == 0;
}

// The messages a window reported, in order.
struct Reports {
    QStringList messages;
    [[nodiscard]] std::function<void(const QString &)> sink() {
        return [this](const QString &message) { messages << message; };
    }
};

// The questions a window asked, in order, answered from next while it lasts, then each with
// answer; whenAsked, if set, runs while the question is open, to see the window as it is then.
struct Answers {
    widgets::Choice answer = widgets::Choice::Cancel;
    std::deque<widgets::Choice> next;
    std::vector<widgets::Question> asked;
    std::function<void()> whenAsked;
    [[nodiscard]] widgets::Ask sink() {
        return [this](const widgets::Question &question) {
            asked.push_back(question);
            if (whenAsked)
                whenAsked();
            if (next.empty())
                return answer;
            const widgets::Choice given = next.front();
            next.pop_front();
            return given;
        };
    }
};

// The application's default face at another size for as long as the object lives.
class DefaultFaceAt {
public:
    explicit DefaultFaceAt(double points)
        : m_saved(QApplication::font()) {
        QFont font = m_saved;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    DefaultFaceAt(const DefaultFaceAt &) = delete;
    DefaultFaceAt &operator=(const DefaultFaceAt &) = delete;
    DefaultFaceAt(DefaultFaceAt &&) = delete;
    DefaultFaceAt &operator=(DefaultFaceAt &&) = delete;
    ~DefaultFaceAt() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

// A place in twips as a rectangle in pixels, for comparing with a widget's geometry.
[[nodiscard]] inline QRect pixels(int left, int top, int width, int height) {
    return toPixels(TwipsRect{left, top, width, height});
}

} // namespace widgets::testing

#pragma once

#include "widgets/control_geometry.h"
#include "widgets/tests/window_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLatin1String>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace hidden::testing {

// A control's name and its place in twips.
struct ControlPlace {
    const char *name;
    widgets::TwipsRect twips;
};

// Every control of the table sits at its place, converted to pixels.
inline void expectPlaces(const QWidget &window, const std::vector<ControlPlace> &places) {
    for (const ControlPlace &control : places) {
        const auto *widget = window.findChild<QWidget *>(QLatin1String(control.name));
        QVERIFY2(widget != nullptr, control.name);
        QCOMPARE(widget->geometry(), widgets::toPixels(control.twips));
    }
}

// Runs the deletions a close box asked for, so that an unloaded window is really gone.
inline void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a modal message box showed, seen from inside its own event loop and then closed with OK,
// so that a test never blocks on it.
struct SeenMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
};

// Watches for modal message boxes while it lives, recording and closing each one.
class MessageBoxWatcher {
public:
    MessageBoxWatcher() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                            box->isModal()});
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        m_timer.start(10);
    }

    std::vector<SeenMessageBox> seen;

private:
    QTimer m_timer;
};

} // namespace hidden::testing

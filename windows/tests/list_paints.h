#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace windows::testing {

// Watches the Open ROM dialog's two lists paint: the directory list and the file list each paint
// on their viewport, a child of the view that bears the layout's name.
class ListPaints final : public QObject {
public:
    ListPaints() { QCoreApplication::instance()->installEventFilter(this); }
    ListPaints(const ListPaints &) = delete;
    ListPaints &operator=(const ListPaints &) = delete;
    ListPaints(ListPaints &&) = delete;
    ListPaints &operator=(ListPaints &&) = delete;
    ~ListPaints() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Forgets the paints seen so far; whenBoth, if given, runs once both lists have painted
    // again, as soon as the paint that completed the pair is done.
    void reset(std::function<void()> whenBoth = {}) {
        m_directories = m_files = false;
        m_whenBoth = std::move(whenBoth);
    }

    // Whether both lists have painted since the last reset.
    [[nodiscard]] bool bothPainted() const { return m_directories && m_files; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const auto *view = event->type() == QEvent::Paint
                               ? qobject_cast<const QAbstractItemView *>(watched->parent())
                               : nullptr;
        if (view == nullptr)
            return false;
        m_directories = m_directories || view->objectName() == QLatin1String("Dir1");
        m_files = m_files || view->objectName() == QLatin1String("File1");
        if (bothPainted() && m_whenBoth)
            QMetaObject::invokeMethod(this, std::exchange(m_whenBoth, {}), Qt::QueuedConnection);
        return false;
    }

private:
    bool m_directories = false;
    bool m_files = false;
    std::function<void()> m_whenBoth;
};

} // namespace windows::testing

#pragma once

#include "windows/control_geometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace varnook::testing {

// Shows a window and makes it the active one, so that it takes keys.
[[nodiscard]] inline bool showActive(QWidget &window) {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Runs action inside the application's event loop; true when it ends the program (the loop
// returns 0) within a few seconds.
[[nodiscard]] inline bool endsTheProgram(const std::function<void()> &action) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    QTimer::singleShot(0, action);
    return QCoreApplication::exec() == 0;
}

// The messages a window reported, in order.
struct Reports {
    QStringList messages;
    [[nodiscard]] std::function<void(const QString &)> sink() {
        return [this](const QString &message) { messages << message; };
    }
};

// A place in twips as a rectangle in pixels, for comparing with a widget's geometry.
[[nodiscard]] inline QRect pixels(int left, int top, int width, int height) {
    return toPixels(TwipsRect{left, top, width, height});
}

} // namespace varnook::testing

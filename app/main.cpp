#include "app/program.h"

#include "resources/icons.h"
#include "romtext/ascii_control.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[]) {
    // A write past the file-size limit (ulimit -f) must fail as an error the window reports, not
    // end the program with a field half-written.
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    const QApplication app(argc, argv);
    QApplication::setWindowIcon(resources::ProgramIconAllSizes());
    // Lets a Wayland desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.varnook.Varnook"));

    romtext::ASCIIControl control;
    app::Program program(control);
    program.mainWindow().show();
    return QApplication::exec();
}

#include "app/command_line.h"
#include "app/program.h"

#include "resources/icons.h"
#include "romtext/ascii_control.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <variant>

int main(int argc, char *argv[]) {
    // A write past the file-size limit (ulimit -f) must fail as an error the window reports, not
    // end the program with a field half-written.
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));

    const app::Command command =
        app::parseCommandLine({argv, static_cast<std::size_t>(argc)}, VARNOOK_VERSION);
    if (const auto *finish = std::get_if<app::Finish>(&command)) {
        static_cast<void>(std::fputs(finish->out.c_str(), stdout));
        static_cast<void>(std::fputs(finish->err.c_str(), stderr));
        return finish->status;
    }
    if (const auto missing = app::missingDisplay(&std::getenv)) {
        static_cast<void>(std::fprintf(stderr, "%s\n", missing->c_str()));
        return 1;
    }

    app::guardTheStart();
    const QApplication application(argc, argv);
    app::endTheStartGuard();
    QApplication::setWindowIcon(resources::programIcon());
    // Lets a Wayland desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.varnook.Varnook"));

    romtext::ASCIIControl control;
    app::Program program(control);
    program.start(std::get<app::StartEditor>(command).file);
    return QApplication::exec();
}

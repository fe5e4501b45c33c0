#include "app/command_line.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace app {

namespace {

constexpr std::string_view ProgramName = "varnook";

// The one line the program says when it has no display.
[[nodiscard]] std::string noDisplay(std::string_view why) {
    return std::string(ProgramName) + ": Varnook needs a graphical display, " + std::string(why);
}

// Messages of the window system held back while the start is guarded.
struct StartGuard {
    QtMessageHandler previous = nullptr;
    std::vector<std::pair<QtMsgType, QString>> held;
    bool active = false;
};

StartGuard &startGuard() {
    static StartGuard guard;
    return guard;
}

// Hands a message on to the handler that was there before the guard.
void forward(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (const QtMessageHandler previous = startGuard().previous) {
        previous(type, context, message);
        return;
    }
    const QString line = qFormatLogMessage(type, context, message);
    static_cast<void>(std::fprintf(stderr, "%s\n", qPrintable(line)));
}

void guardedHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    StartGuard &guard = startGuard();
    if (!guard.active) {
        forward(type, context, message);
        return;
    }
    if (type != QtFatalMsg) {
        guard.held.emplace_back(type, message);
        return;
    }
    // The first message is the one that names the display or the platform that failed.
    const QString why = guard.held.empty() ? message : guard.held.front().second;
    const std::string line = noDisplay("and the window system cannot be reached: " +
                                       why.section(QLatin1Char('\n'), 0, 0).toStdString());
    static_cast<void>(std::fprintf(stderr, "%s\n", line.c_str()));
    std::_Exit(1);
}

} // namespace

Command parseCommandLine(std::span<char *const> arguments, const char *version) {
    QStringList decoded;
    for (const char *argument : arguments)
        decoded << QString::fromLocal8Bit(argument);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Edit the 35 text fields of a game cartridge ROM image, in place."));
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The ROM image to open at start, as Load ROM would open it."),
        QStringLiteral("[FILE]"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption(
        QStringList{QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(versionOption);

    // The parser names the program after the application, which does not exist yet here (or is
    // another, in a test): its usage line names varnook instead.
    QString usage = parser.helpText();
    const QString lead = QStringLiteral("Usage: ");
    const qsizetype nameEnd = usage.indexOf(QStringLiteral(" [options]"));
    if (usage.startsWith(lead) && nameEnd > lead.size())
        usage.replace(lead.size(), nameEnd - lead.size(), QLatin1String(ProgramName));
    const bool parsed = parser.parse(decoded);
    const QStringList files = parser.positionalArguments();
    if (!parsed || files.size() > 1) {
        const QString error =
            parsed ? QStringLiteral("give at most one ROM image, not %1").arg(files.size())
                   : parser.errorText();
        return Finish{2,
                      {},
                      std::string(ProgramName) + ": " + error.toStdString() + "\n" +
                          usage.toStdString()};
    }
    if (parser.isSet(help))
        return Finish{0, usage.toStdString(), {}};
    if (parser.isSet(versionOption))
        return Finish{0, std::string(ProgramName) + " " + version + "\n", {}};
    if (files.isEmpty())
        return StartEditor{};

    // The file's own bytes, not their decoding, so that a name that is not valid UTF-8 reaches
    // the file system as it is.
    std::string file = files.front().toStdString();
    for (const char *argument : arguments.subspan(1)) {
        if (QString::fromLocal8Bit(argument) == files.front())
            file = argument;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return StartEditor{error ? file : absolute.string()};
}

std::optional<std::string> missingDisplay(const Environment &environment) {
    const auto set = [&](const char *name) {
        const char *value = environment(name);
        return value != nullptr && *value != '\0';
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return std::nullopt;
    // The platforms that draw on a display; any other (offscreen, minimal, a framebuffer) needs
    // no DISPLAY.
    if (set("QT_QPA_PLATFORM")) {
        const std::string_view platform = environment("QT_QPA_PLATFORM");
        const std::string_view first = platform.substr(0, platform.find_first_of(";:"));
        if (first != "xcb" && !first.starts_with("wayland"))
            return std::nullopt;
    }
    return noDisplay("and neither DISPLAY nor WAYLAND_DISPLAY is set.");
}

void guardTheStart() {
    StartGuard &guard = startGuard();
    guard.active = true;
    guard.previous = qInstallMessageHandler(guardedHandler);
}

void endTheStartGuard() {
    StartGuard &guard = startGuard();
    guard.active = false;
    qInstallMessageHandler(guard.previous);
    for (const auto &[type, message] : guard.held)
        forward(type, QMessageLogContext(), message);
    guard.held.clear();
}

} // namespace app

#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

// What the varnook program is asked for on its command line, before any window is made: so that
// --help, --version and a wrong argument work without a display, and so that no start aborts
// for want of one.

namespace app {

// Start the editor, opening file (its bytes as given, made absolute) when there is one.
struct StartEditor {
    std::optional<std::string> file;
};

// Print out on stdout and err on stderr, and end with status: for --help and --version (0), or
// a wrong argument (2, the usage on stderr).
struct Finish {
    int status;
    std::string out;
    std::string err;
};

using Command = std::variant<StartEditor, Finish>;

// Reads the arguments as the process got them (argv[0] the program): at most one FILE, --help
// (-h) and --version (-v). An unknown option or a second FILE is a usage error.
[[nodiscard]] Command parseCommandLine(std::span<char *const> arguments, const char *version);

// Reads one variable of the process's environment; nullptr when it is not set.
using Environment = std::function<const char *(const char *name)>;

// Why no window could appear, in one line for stderr, or nothing when there is a display to try:
// neither DISPLAY nor WAYLAND_DISPLAY is set, and QT_QPA_PLATFORM asks for no platform that needs
// none (such as offscreen).
[[nodiscard]] std::optional<std::string> missingDisplay(const Environment &environment);

// Until the first window can be made, a fatal message of the window system's (a display that is
// named but cannot be reached, a platform that will not load) ends the program with status 1 and
// one line on stderr instead of an abort and a core file; the messages before it are held back.
void guardTheStart();

// The start went well: the messages held back are shown, and fatal ones abort again.
void endTheStartGuard();

} // namespace app

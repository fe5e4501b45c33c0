#pragma once

#include "romtext/file_access.h"

#include <ostream>
#include <span>
#include <string_view>

namespace cli {

// The program's name, as its messages start.
inline constexpr std::string_view ProgramName = "varnook-text";

// Exit statuses of varnook-text.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1; // the work failed: a bad field list, a bad image, a file error
inline constexpr int ExitUsage = 2;  // the command line names no command or is wrong for one

// Runs varnook-text over its command line (the program's name first): export, import, show or
// diff. Data goes to out, messages to err; every file (ROM images, field lists, -o files) is
// opened through files. Returns the exit status. Never throws.
[[nodiscard]] int RunProgram(std::span<const char *const> arguments, std::ostream &out,
                             std::ostream &err,
                             romtext::FileAccess &files = romtext::SystemFileAccess());

} // namespace cli

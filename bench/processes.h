#pragma once

#include <string>
#include <vector>

namespace bench {

// Runs a program found on PATH (or named by its path) to its end, its standard input empty, its
// standard output into the file output, made or emptied first (thrown away by default), its
// standard error thrown away. Gives whether it ran and exited 0.
[[nodiscard]] bool runProgram(const std::vector<std::string> &arguments,
                              const std::string &output = "/dev/null");

} // namespace bench

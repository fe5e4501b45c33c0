#include "cli/program.h"

#include <csignal>
#include <iostream>
#include <span>

int main(int argc, char *argv[]) {
    // A write past the file-size limit (ulimit -f) must fail as an error the tool reports, not end
    // it with a field half-written.
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    return cli::RunProgram(std::span<const char *const>(argv, static_cast<std::size_t>(argc)),
                           std::cout, std::cerr);
}

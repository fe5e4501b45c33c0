/*
 * Starts the program directly, with no shell between, and blocks until it ends, so a caller timing
 * the call measures the start, the run and the exit together.
 */
#include "processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration): posix_spawnp takes it

namespace bench {

bool runProgram(const std::vector<std::string> &arguments, const std::string &output) {
    // posix_spawnp takes pointers to writable characters, so argv points into these copies, which
    // must stay unchanged until the spawn returns.
    std::vector<std::string> copies(arguments);
    std::vector<char *> argv;
    argv.reserve(copies.size() + 1);
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        ::posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A child ended by a signal fails WIFEXITED, so it counts as a failure just as a nonzero exit
    // code does.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench

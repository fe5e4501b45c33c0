/*
 * Forks a child that runs the caller's function and pipes the returned text back, then reports
 * that text and whether the child exited with status 0.
 */
#include "romtext/tests/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace romtext::testing {

ChildOutcome inChild(const std::function<std::string()> &body) {
    std::array<int, 2> pipeEnds{};
    if (::pipe(pipeEnds.data()) != 0)
        return {false, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string text = body();
        const bool sent =
            ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // Read before waitpid: a child whose text overfills the pipe would block in write and never
    // exit.
    std::string text;
    std::array<char, 512> buffer{};
    for (ssize_t got = 0; (got = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0;)
        text.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    // A failed fork leaves child at -1, which waitpid would take as any child.
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    return {waited && WIFEXITED(status) && WEXITSTATUS(status) == 0, text};
}

} // namespace romtext::testing

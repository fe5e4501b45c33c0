/*
 * Moves whole contents through a POSIX descriptor in loops that retry interrupted calls and return
 * other failures as text. ReadAll and WriteAll leave the descriptor open; closing it is up to its
 * owner, such as a Descriptor.
 */
#include "cli/file_io.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {

std::string systemError() {
    return std::strerror(errno);
}

} // namespace

Descriptor::~Descriptor() {
    if (m_fd >= 0)
        static_cast<void>(::close(m_fd));
}

std::expected<std::string, std::string> ReadAll(int fd, std::size_t limit) {
    std::string contents;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(systemError());
        if (got == 0)
            return contents;
        contents.append(buffer.data(), static_cast<std::size_t>(got));
        // Checked after the append, so exactly limit bytes pass and the excess held is at most one
        // buffer.
        if (contents.size() > limit)
            return std::unexpected("it holds more than " + std::to_string(limit) + " bytes");
    }
}

std::expected<void, std::string> WriteAll(int fd, std::string_view contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return std::unexpected(systemError());
        // A write may take only part: after 4 of 10 bytes, the next starts at 4 with 6 left.
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

} // namespace cli

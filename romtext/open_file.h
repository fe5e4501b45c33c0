#pragma once

#include "romtext/file_access.h"

#include <utility>

namespace romtext {

// A descriptor that is closed on every way out of a call.
class OpenFile {
public:
    OpenFile(FileAccess &files, int fd)
        : m_files(files)
        , m_fd(fd) {}
    OpenFile(OpenFile &&other) noexcept
        : m_files(other.m_files)
        , m_fd(std::exchange(other.m_fd, -1)) {}
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    OpenFile &operator=(OpenFile &&) = delete;
    ~OpenFile() {
        if (m_fd >= 0)
            static_cast<void>(m_files.close(m_fd));
    }

    [[nodiscard]] FileAccess &files() const { return m_files; }
    [[nodiscard]] int fd() const { return m_fd; }

    // Closes now, so that a failing close can be reported; errno tells why on -1.
    [[nodiscard]] int close() { return m_files.close(std::exchange(m_fd, -1)); }

private:
    FileAccess &m_files;
    int m_fd;
};

} // namespace romtext

#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

// What the PO library's file in memory moves its bytes with. Every other file the tool reads or
// writes goes through the core's file toolkit (romtext/file_toolkit.h).

namespace cli {

// A descriptor, closed on every way out unless released.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&) = delete;
    Descriptor &operator=(Descriptor &&) = delete;
    ~Descriptor();

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Everything from fd's offset to its end; fails with the system's error text, or when there is
// more than limit bytes.
[[nodiscard]] std::expected<std::string, std::string> ReadAll(int fd, std::size_t limit);

// Writes all of contents at fd's offset; fails with the system's error text.
[[nodiscard]] std::expected<void, std::string> WriteAll(int fd, std::string_view contents);

} // namespace cli

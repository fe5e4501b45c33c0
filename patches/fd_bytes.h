#pragma once

#include "patches/byte_io.h"

#include <cstdint>
#include <span>

namespace patches {

// The byte interfaces over a plain file descriptor that the caller opened and closes: only
// pread, pwrite, ftruncate and write, so that which file it is, how it was made and what name it
// gets stay the caller's. Every failure carries the system's errno.

// A file read by position; its size is taken once, when it is made.
class FdSource final : public ByteSource {
public:
    // Fails with ReadFailed when the descriptor cannot be asked its size.
    [[nodiscard]] static Result<FdSource> over(int fd);

    [[nodiscard]] std::uint64_t size() const override { return m_size; }
    [[nodiscard]] Result<void> read(std::uint64_t offset,
                                    std::span<std::uint8_t> buffer) const override;

private:
    FdSource(int fd, std::uint64_t size)
        : m_fd(fd)
        , m_size(size) {}

    int m_fd;
    std::uint64_t m_size;
};

// A file written and read back by position, opened for reading and writing; it starts at the
// size the file has when it is made, and keeps count of it from then on.
class FdOutput final : public ByteOutput {
public:
    // Fails with ReadFailed when the descriptor cannot be asked its size.
    [[nodiscard]] static Result<FdOutput> over(int fd);

    [[nodiscard]] std::uint64_t size() const override { return m_size; }
    [[nodiscard]] Result<void> read(std::uint64_t offset,
                                    std::span<std::uint8_t> buffer) const override;
    [[nodiscard]] Result<void> write(std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] Result<void> resize(std::uint64_t size) override;

private:
    FdOutput(int fd, std::uint64_t size)
        : m_fd(fd)
        , m_size(size) {}

    int m_fd;
    std::uint64_t m_size;
};

// A descriptor written front to back with write(2), so that a pipe takes a patch as well as a
// file does.
class FdSink final : public ByteSink {
public:
    explicit FdSink(int fd)
        : m_fd(fd) {}

    [[nodiscard]] Result<void> write(std::span<const std::uint8_t> bytes) override;

private:
    int m_fd;
    std::uint64_t m_written = 0; // how far into the patch a failure is
};

} // namespace patches

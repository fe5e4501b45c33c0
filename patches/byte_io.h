#pragma once

#include "patches/error.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace patches {

// Every buffer the library holds is at most this large, whatever the size of the images or what
// a patch declares.
inline constexpr std::size_t ChunkSize = std::size_t{64} * 1024;

// Bytes read by position, of a size fixed while they are read: an image on disk or in memory.
// Errors leave role at its default: the operation that reads names the file's role.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    [[nodiscard]] virtual std::uint64_t size() const = 0;
    // Fills buffer with the bytes from offset on; offset + buffer.size() must not pass size().
    // Fails with ReadFailed (the system's errno) or EndedEarly (the bytes are no longer there).
    [[nodiscard]] virtual Result<void> read(std::uint64_t offset,
                                            std::span<std::uint8_t> buffer) const = 0;
};

// A file being built, read back by position as it is written: the result of applying a patch.
// A write past the end extends it, with zero bytes between its old end and the write.
class ByteOutput : public ByteSource {
public:
    // Puts bytes at offset. Fails with WriteFailed (the system's errno).
    [[nodiscard]] virtual Result<void> write(std::uint64_t offset,
                                             std::span<const std::uint8_t> bytes) = 0;
    // Cuts the output to size, or extends it with zero bytes. Fails with WriteFailed.
    [[nodiscard]] virtual Result<void> resize(std::uint64_t size) = 0;
};

// Where a patch is written, front to back. Fails with WriteFailed (the system's errno).
class ByteSink {
public:
    virtual ~ByteSink() = default;

    [[nodiscard]] virtual Result<void> write(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace patches

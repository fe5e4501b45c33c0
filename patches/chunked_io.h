#pragma once

// The buffered reading and writing every patch pass shares: each holds one buffer of ChunkSize
// bytes, and tags the errors of the file it works on with that file's role.

#include "patches/byte_io.h"
#include "patches/error.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace patches::detail {

// Gives an error of a byte interface the role of the file it came from.
[[nodiscard]] Result<void> tagged(Result<void> result, Role role);

// Reads a source through a window of ChunkSize bytes, so that many small reads near each other
// (a patch's numbers, short copies from the image) cost one read of the file between them.
class CachedReader {
public:
    CachedReader(const ByteSource &source, Role role);

    [[nodiscard]] std::uint64_t size() const { return m_source->size(); }
    [[nodiscard]] Result<void> read(std::uint64_t offset, std::span<std::uint8_t> buffer);
    [[nodiscard]] Result<std::uint8_t> byteAt(std::uint64_t offset);

private:
    const ByteSource *m_source;
    Role m_role;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowOffset = 0;
    std::size_t m_windowSize = 0;
};

// A buffer of ChunkSize bytes that a writer fills and empties into its file, keeping the CRC32 of
// every byte that went through it. drain takes the full part, std::span<const std::uint8_t>, and
// gives Result<void>.
class CrcBuffer {
public:
    CrcBuffer() { m_bytes.reserve(ChunkSize); }

    [[nodiscard]] std::span<const std::uint8_t> pending() const { return m_bytes; }
    // The CRC32 of every byte appended so far, drained or not.
    [[nodiscard]] std::uint32_t crc() const;

    template <typename Drain>
    [[nodiscard]] Result<void> append(std::span<const std::uint8_t> bytes, Drain drain) {
        // Whole chunks go out as they are, copied into the buffer no more.
        while (m_bytes.empty() && bytes.size() >= ChunkSize) {
            const auto chunk = bytes.first(ChunkSize);
            if (auto drained = drain(chunk); !drained)
                return drained;
            account(chunk);
            bytes = bytes.subspan(ChunkSize);
        }
        while (!bytes.empty()) {
            const std::size_t part = std::min(bytes.size(), ChunkSize - m_bytes.size());
            m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.begin() + static_cast<long>(part));
            bytes = bytes.subspan(part);
            if (m_bytes.size() == ChunkSize)
                if (auto drained = flush(drain); !drained)
                    return drained;
        }
        return {};
    }

    template <typename Drain> [[nodiscard]] Result<void> flush(Drain drain) {
        if (m_bytes.empty())
            return {};
        if (auto drained = drain(std::span<const std::uint8_t>(m_bytes)); !drained)
            return drained;
        account(m_bytes);
        m_bytes.clear();
        return {};
    }

private:
    void account(std::span<const std::uint8_t> bytes);

    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_crc = 0; // of the bytes drained
};

// Writes an output front to back from offset 0 through a buffer, keeping the CRC32 of what it
// wrote, and reads back what it has written, flushed or not.
class SequentialWriter {
public:
    explicit SequentialWriter(ByteOutput &output)
        : m_output(&output) {}

    [[nodiscard]] std::uint64_t position() const { return m_flushed + m_buffer.pending().size(); }
    // The CRC32 of every byte written so far.
    [[nodiscard]] std::uint32_t crc() const { return m_buffer.crc(); }

    [[nodiscard]] Result<void> append(std::span<const std::uint8_t> bytes);
    // Reads bytes before position() into buffer.
    [[nodiscard]] Result<void> readBack(std::uint64_t offset, std::span<std::uint8_t> buffer) const;
    [[nodiscard]] Result<void> flush();

private:
    [[nodiscard]] Result<void> drain(std::span<const std::uint8_t> bytes);

    ByteOutput *m_output;
    CrcBuffer m_buffer;
    std::uint64_t m_flushed = 0;
};

// Writes a patch to its sink through a buffer, counting its bytes and keeping their CRC32.
class PatchWriter {
public:
    explicit PatchWriter(ByteSink &sink)
        : m_sink(&sink) {}

    [[nodiscard]] std::uint64_t size() const { return m_size; }
    // The CRC32 of every byte put so far.
    [[nodiscard]] std::uint32_t crc() const { return m_buffer.crc(); }

    [[nodiscard]] Result<void> put(std::span<const std::uint8_t> bytes);
    [[nodiscard]] Result<void> put(std::uint8_t byte) { return put(std::span(&byte, 1)); }
    [[nodiscard]] Result<void> flush();

private:
    [[nodiscard]] Result<void> drain(std::span<const std::uint8_t> bytes);

    ByteSink *m_sink;
    CrcBuffer m_buffer;
    std::uint64_t m_size = 0;
};

} // namespace patches::detail

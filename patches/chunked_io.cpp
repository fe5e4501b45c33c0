/*
 * Keeps file access in chunks while callers work in pieces of any length. A read is served from a
 * window over the source, which is refilled from the requested offset on a miss. The writers hand
 * bytes to a CrcBuffer, which calls their drain once a chunk is full or on flush, so the last
 * partial chunk reaches the file only if flush is called.
 */
#include "patches/chunked_io.h"

#include "patches/crc32.h"

#include <algorithm>

namespace patches::detail {

Result<void> tagged(Result<void> result, Role role) {
    if (!result)
        result.error().role = role;
    return result;
}

CachedReader::CachedReader(const ByteSource &source, Role role)
    : m_source(&source)
    , m_role(role)
    , m_window(ChunkSize) {}

Result<void> CachedReader::read(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    // Subtracting step by step avoids an overflow in offset + buffer.size(). With a window of
    // 65536 bytes at 1000, 10 bytes at 66530 miss: only 6 remain, so the window is refilled from
    // 66530.
    const bool inWindow = offset >= m_windowOffset && offset - m_windowOffset <= m_windowSize &&
                          buffer.size() <= m_windowSize - (offset - m_windowOffset);
    if (!inWindow) {
        // A read as large as the window gains nothing from it, so it goes straight to the caller's
        // buffer and leaves the window as it was.
        if (buffer.size() >= m_window.size())
            return tagged(m_source->read(offset, buffer), m_role);
        const std::size_t fill = static_cast<std::size_t>(
            std::min<std::uint64_t>(m_window.size(), m_source->size() - offset));
        // A failed read may have overwritten part of the window, so it counts as empty until the
        // read succeeds.
        m_windowSize = 0;
        if (auto read = m_source->read(offset, std::span(m_window).first(fill)); !read)
            return tagged(read, m_role);
        m_windowOffset = offset;
        m_windowSize = fill;
    }
    const auto from = static_cast<std::ptrdiff_t>(offset - m_windowOffset);
    std::copy_n(m_window.begin() + from, buffer.size(), buffer.begin());
    return {};
}

Result<std::uint8_t> CachedReader::byteAt(std::uint64_t offset) {
    std::uint8_t byte = 0;
    if (auto got = read(offset, std::span(&byte, 1)); !got)
        return std::unexpected(got.error());
    return byte;
}

std::uint32_t CrcBuffer::crc() const {
    // Continues over the pending bytes without storing the result, since flush will account for
    // them later.
    return crc32(m_crc, m_bytes);
}

void CrcBuffer::account(std::span<const std::uint8_t> bytes) {
    m_crc = crc32(m_crc, bytes);
}

Result<void> SequentialWriter::append(std::span<const std::uint8_t> bytes) {
    return m_buffer.append(bytes, [this](auto part) { return drain(part); });
}

Result<void> SequentialWriter::flush() {
    return m_buffer.flush([this](auto part) { return drain(part); });
}

Result<void> SequentialWriter::drain(std::span<const std::uint8_t> bytes) {
    if (auto written = tagged(m_output->write(m_flushed, bytes), Role::Output); !written)
        return written;
    // Advances only after a successful write, so a failed one leaves position() unchanged.
    m_flushed += bytes.size();
    return {};
}

Result<void> SequentialWriter::readBack(std::uint64_t offset,
                                        std::span<std::uint8_t> buffer) const {
    // A range may straddle the flushed end. With 65536 bytes flushed, 20 bytes from 65530 take 6
    // from the output and 14 from the start of the pending bytes.
    if (offset < m_flushed) {
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_flushed - offset));
        if (auto read = tagged(m_output->read(offset, buffer.first(part)), Role::Output); !read)
            return read;
        offset += part;
        buffer = buffer.subspan(part);
    }
    std::copy_n(m_buffer.pending().begin() + static_cast<std::ptrdiff_t>(offset - m_flushed),
                buffer.size(), buffer.begin());
    return {};
}

Result<void> PatchWriter::put(std::span<const std::uint8_t> bytes) {
    // Counts bytes when they are handed in, so size() includes those still buffered.
    m_size += bytes.size();
    return m_buffer.append(bytes, [this](auto part) { return drain(part); });
}

Result<void> PatchWriter::flush() {
    return m_buffer.flush([this](auto part) { return drain(part); });
}

Result<void> PatchWriter::drain(std::span<const std::uint8_t> bytes) {
    return tagged(m_sink->write(bytes), Role::Patch);
}

} // namespace patches::detail

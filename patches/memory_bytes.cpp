/*
 * Serves reads and writes from bytes held in memory. Both read methods share copyOut, MemoryOutput
 * writes at an offset and may grow up to its limit, and MemorySink appends. A range that does not
 * fit is refused before a byte is copied or the size changes.
 */
#include "patches/memory_bytes.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace patches {

namespace {

Result<void> copyOut(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                     std::span<std::uint8_t> buffer) {
    // Subtracts, since offset plus size could wrap: of 10 bytes, 3 at offset 8 fail as 3 > 2. The
    // error's offset is where the bytes end, not where the read began.
    if (offset > bytes.size() || buffer.size() > bytes.size() - offset)
        return std::unexpected(Error{.kind = ErrorKind::EndedEarly, .offset = bytes.size()});
    std::ranges::copy(bytes.subspan(offset, buffer.size()), buffer.begin());
    return {};
}

} // namespace

Result<void> MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    return copyOut(m_bytes, offset, buffer);
}

MemoryOutput::MemoryOutput(std::vector<std::uint8_t> bytes, std::uint64_t limit)
    : m_bytes(std::move(bytes))
    , m_limit(limit) {}

Result<void> MemoryOutput::read(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    return copyOut(m_bytes, offset, buffer);
}

Result<void> MemoryOutput::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (offset > m_limit || bytes.size() > m_limit - offset)
        return std::unexpected(
            Error{.kind = ErrorKind::WriteFailed, .offset = offset, .systemError = EFBIG});
    const std::uint64_t end = offset + bytes.size();
    // resize fills a gap before offset with zeros; a write inside the bytes leaves the size alone.
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::ranges::copy(bytes, m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
}

Result<void> MemoryOutput::resize(std::uint64_t size) {
    if (size > m_limit)
        return std::unexpected(
            Error{.kind = ErrorKind::WriteFailed, .offset = size, .systemError = EFBIG});
    m_bytes.resize(size);
    return {};
}

Result<void> MemorySink::write(std::span<const std::uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return {};
}

} // namespace patches

// The IPS writer: a record for each stretch of differing bytes (short gaps of equal ones kept
// inside, where a new record would cost more), each run of one byte in it as a run-length record.
// No record starts at the offset that reads as "EOF", and none starts past the largest offset:
// the changes past it that a record can still reach are all said by one record that starts
// there and goes on to the last of them.

#include "patches/format_constants.h"
#include "patches/patch_encoders.h"

#include <algorithm>
#include <array>
#include <vector>

namespace patches::detail {

namespace {

using ips::EndAsOffset;
using ips::MaxOffset;
using ips::MaxRecord;
using ips::Reach;

// Equal bytes a record keeps between two differing ones rather than end: up to the size of a
// record's offset and size.
constexpr std::size_t MergeGap = ips::OffsetBytes + ips::SizeBytes - 1;
// A run-length record costs 8 bytes, and 5 more when a record of other bytes goes on after it.
constexpr std::size_t RunAtEnd = 9;
constexpr std::size_t RunInside = 14;

class IpsEncoder final : public PatchEncoder {
public:
    explicit IpsEncoder(PatchWriter &out, std::uint64_t sourceSize, std::uint64_t targetSize)
        : m_out(out)
        , m_sourceSize(sourceSize)
        , m_targetSize(targetSize) {
        m_record.reserve(MaxRecord);
    }

    [[nodiscard]] Result<void> start() { return m_out.put(ips::Magic); }
    [[nodiscard]] Result<void> same(std::uint64_t offset,
                                    std::span<const std::uint8_t> target) override;
    [[nodiscard]] Result<void> differ(std::uint64_t offset,
                                      std::span<const std::uint8_t> target) override;
    [[nodiscard]] Result<void> finish(std::uint32_t sourceCrc, std::uint32_t targetCrc) override;

private:
    using Tell = Result<void> (IpsEncoder::*)(std::uint64_t, std::span<const std::uint8_t>);

    [[nodiscard]] Result<void> split(Tell tell, std::uint64_t offset,
                                     std::span<const std::uint8_t> target);
    [[nodiscard]] Result<void> sameRun(std::uint64_t offset, std::span<const std::uint8_t> target);
    [[nodiscard]] Result<void> differRun(std::uint64_t offset,
                                         std::span<const std::uint8_t> target);
    void keepPastMaxOffset(std::uint64_t offset, std::span<const std::uint8_t> target);
    void open(std::uint64_t offset, std::uint8_t before);
    [[nodiscard]] Result<void> close();
    [[nodiscard]] Result<void> pieces(std::uint64_t start, std::span<const std::uint8_t> bytes,
                                      std::uint8_t before);
    [[nodiscard]] Result<void> literal(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                                       std::uint8_t before);
    [[nodiscard]] Result<void> run(std::uint64_t offset, std::size_t length, std::uint8_t value,
                                   std::uint8_t before);
    [[nodiscard]] Result<void> header(std::uint64_t offset, std::size_t size);
    [[nodiscard]] Result<void> bigEndian(std::uint64_t value, std::size_t count);

    PatchWriter &m_out;
    std::uint64_t m_sourceSize;
    std::uint64_t m_targetSize;
    // The record being gathered: where it starts, its bytes, how many of the last are equal to
    // the source's, and the target byte before it.
    bool m_open = false;
    std::uint64_t m_start = 0;
    std::vector<std::uint8_t> m_record;
    std::size_t m_gap = 0;
    std::uint8_t m_before = 0;
    std::uint8_t m_last = 0; // the target byte before the run being told
    // The target's bytes from MaxOffset on, as far as a record can reach.
    std::vector<std::uint8_t> m_pastMaxOffset;
};

void IpsEncoder::keepPastMaxOffset(std::uint64_t offset, std::span<const std::uint8_t> target) {
    const std::uint64_t end = offset + target.size();
    if (end <= MaxOffset || offset >= Reach)
        return;
    const std::uint64_t from = std::max(offset, MaxOffset);
    const std::uint64_t to = std::min(end, Reach);
    const auto part = target.subspan(from - offset, to - from);
    m_pastMaxOffset.insert(m_pastMaxOffset.end(), part.begin(), part.end());
}

Result<void> IpsEncoder::same(std::uint64_t offset, std::span<const std::uint8_t> target) {
    return split(&IpsEncoder::sameRun, offset, target);
}

Result<void> IpsEncoder::differ(std::uint64_t offset, std::span<const std::uint8_t> target) {
    return split(&IpsEncoder::differRun, offset, target);
}

// Tells a run in two where it crosses the largest offset, where records are made otherwise.
Result<void> IpsEncoder::split(Tell tell, std::uint64_t offset,
                               std::span<const std::uint8_t> target) {
    if (offset < MaxOffset && target.size() > MaxOffset - offset) {
        const std::size_t below = MaxOffset - offset;
        if (auto told = (this->*tell)(offset, target.first(below)); !told)
            return told;
        return (this->*tell)(MaxOffset, target.subspan(below));
    }
    return (this->*tell)(offset, target);
}

Result<void> IpsEncoder::sameRun(std::uint64_t offset, std::span<const std::uint8_t> target) {
    keepPastMaxOffset(offset, target);
    m_last = target.back();
    if (!m_open)
        return {};
    if (m_start == MaxOffset) {
        // Any later change can only be said by a record from the largest offset: this one goes
        // on to it, as far as it can reach.
        const std::size_t part = std::min(target.size(), MaxRecord - m_record.size());
        m_record.insert(m_record.end(), target.begin(),
                        target.begin() + static_cast<std::ptrdiff_t>(part));
        m_gap += part;
        return {};
    }
    if (offset >= MaxOffset || m_gap + target.size() > MergeGap ||
        m_record.size() + target.size() > MaxRecord)
        return close();
    m_record.insert(m_record.end(), target.begin(), target.end());
    m_gap += target.size();
    return {};
}

Result<void> IpsEncoder::differRun(std::uint64_t offset, std::span<const std::uint8_t> target) {
    keepPastMaxOffset(offset, target);
    std::size_t i = 0;
    while (i < target.size()) {
        const std::uint64_t at = offset + i;
        if (at >= Reach)
            return std::unexpected(
                Error{.kind = ErrorKind::BeyondIps, .role = Role::Target, .offset = at});
        // A record from before the largest offset ends there, and one from it goes on.
        if (m_open && m_start < MaxOffset && at >= MaxOffset)
            if (auto closed = close(); !closed)
                return closed;
        if (!m_open)
            open(at, i > 0 ? target[i - 1] : m_last);
        const std::size_t part = std::min(target.size() - i, MaxRecord - m_record.size());
        m_record.insert(m_record.end(), target.begin() + static_cast<std::ptrdiff_t>(i),
                        target.begin() + static_cast<std::ptrdiff_t>(i + part));
        m_gap = 0;
        i += part;
        if (m_record.size() == MaxRecord)
            if (auto closed = close(); !closed)
                return closed;
    }
    m_last = target.back();
    return {};
}

// Starts a record at offset, or, past the largest offset, at the largest offset with the target
// bytes from there on.
void IpsEncoder::open(std::uint64_t offset, std::uint8_t before) {
    m_open = true;
    m_gap = 0;
    m_record.clear();
    if (offset <= MaxOffset) {
        m_start = offset;
        m_before = before;
        return;
    }
    m_start = MaxOffset;
    m_record.assign(m_pastMaxOffset.begin(),
                    m_pastMaxOffset.begin() + static_cast<std::ptrdiff_t>(offset - MaxOffset));
}

Result<void> IpsEncoder::close() {
    m_open = false;
    m_record.resize(m_record.size() - m_gap);
    m_gap = 0;
    return pieces(m_start, m_record, m_before);
}

// Writes a gathered record as records of its bytes and run-length records of its runs. Every
// piece starts at or before the largest offset: a run is its own piece only where the piece after
// it can start there too.
Result<void> IpsEncoder::pieces(std::uint64_t start, std::span<const std::uint8_t> bytes,
                                std::uint8_t before) {
    const auto byteBefore = [&](std::size_t at) { return at > 0 ? bytes[at - 1] : before; };
    std::size_t from = 0; // where the current piece of other bytes starts
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = 1;
        while (at + length < bytes.size() && bytes[at + length] == bytes[at])
            ++length;
        const bool last = at + length == bytes.size();
        const bool worth = length >= (last ? RunAtEnd : RunInside);
        if (worth && start + at <= MaxOffset && (last || start + at + length <= MaxOffset)) {
            if (at > from)
                if (auto put =
                        literal(start + from, bytes.subspan(from, at - from), byteBefore(from));
                    !put)
                    return put;
            if (auto put = run(start + at, length, bytes[at], byteBefore(at)); !put)
                return put;
            from = at + length;
        }
        at += length;
    }
    if (from < bytes.size())
        return literal(start + from, bytes.subspan(from), byteBefore(from));
    return {};
}

// A record of bytes at offset. One that would start where the offset reads as "EOF" starts a byte
// earlier, with the target byte there.
Result<void> IpsEncoder::literal(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                                 std::uint8_t before) {
    if (offset == EndAsOffset) {
        const std::size_t first = std::min(bytes.size(), MaxRecord - 1);
        if (auto put = header(offset - 1, first + 1); !put)
            return put;
        if (auto put = m_out.put(before); !put)
            return put;
        if (auto put = m_out.put(bytes.first(first)); !put)
            return put;
        offset += first;
        bytes = bytes.subspan(first);
        if (bytes.empty())
            return {};
    }
    if (auto put = header(offset, bytes.size()); !put)
        return put;
    return m_out.put(bytes);
}

Result<void> IpsEncoder::run(std::uint64_t offset, std::size_t length, std::uint8_t value,
                             std::uint8_t before) {
    if (offset == EndAsOffset) {
        const std::array<std::uint8_t, 1> first{value};
        if (auto put = literal(offset, first, before); !put)
            return put;
        if (--length == 0)
            return {};
        ++offset;
    }
    if (auto put = header(offset, 0); !put)
        return put;
    if (auto put = bigEndian(length, ips::SizeBytes); !put)
        return put;
    return m_out.put(value);
}

Result<void> IpsEncoder::header(std::uint64_t offset, std::size_t size) {
    if (auto put = bigEndian(offset, ips::OffsetBytes); !put)
        return put;
    return bigEndian(size, ips::SizeBytes);
}

Result<void> IpsEncoder::bigEndian(std::uint64_t value, std::size_t count) {
    std::array<std::uint8_t, ips::OffsetBytes> bytes{};
    for (std::size_t i = 0; i < count; ++i)
        bytes.at(i) = static_cast<std::uint8_t>(value >> (8 * (count - 1 - i)));
    return m_out.put(std::span(bytes).first(count));
}

Result<void> IpsEncoder::finish(std::uint32_t /*sourceCrc*/, std::uint32_t /*targetCrc*/) {
    if (m_open)
        if (auto closed = close(); !closed)
            return closed;
    if (auto put = m_out.put(ips::End); !put)
        return put;
    if (m_targetSize < m_sourceSize)
        return bigEndian(m_targetSize, ips::OffsetBytes);
    return {};
}

} // namespace

Result<std::unique_ptr<PatchEncoder>> ipsEncoder(PatchWriter &out, std::uint64_t sourceSize,
                                                 std::uint64_t targetSize) {
    // A shorter target's length follows "EOF" in as many bytes as an offset.
    if (targetSize < sourceSize && targetSize > MaxOffset)
        return std::unexpected(
            Error{.kind = ErrorKind::BeyondIps, .role = Role::Target, .offset = targetSize});
    auto encoder = std::make_unique<IpsEncoder>(out, sourceSize, targetSize);
    if (auto started = encoder->start(); !started)
        return std::unexpected(started.error());
    return encoder;
}

} // namespace patches::detail

// The IPS reader: the records are read through once to find any fault before the first byte is
// written, then again to write them over the copied image.

#include "patches/chunked_io.h"
#include "patches/format_constants.h"
#include "patches/patch_readers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace patches::detail {

namespace {

// Either bytes stored in the patch or one byte repeated; runValue being set is what tells them
// apart. In a run, dataOffset points at the run's length field and is not used.
struct Record {
    std::uint64_t offset = 0;     // in the output
    std::uint64_t length = 0;     // the bytes it writes
    std::uint64_t dataOffset = 0; // in the patch, for a record of bytes
    std::optional<std::uint8_t> runValue{};
};

Error at(ErrorKind kind, std::uint64_t offset) {
    return Error{.kind = kind, .role = Role::Patch, .offset = offset};
}

// The records of a patch, in order, from after "PATCH" to "EOF" and the length after it.
class IpsRecords {
public:
    explicit IpsRecords(const ByteSource &patch)
        : m_patch(patch, Role::Patch) {}

    // The next record, or nothing at the patch's end.
    [[nodiscard]] Result<std::optional<Record>> next();
    // Empty until next has come to "EOF", so ask only after next gave nothing.
    [[nodiscard]] std::optional<std::uint64_t> truncation() const { return m_truncation; }

private:
    // width may be at most 3, the size of the array the bytes are read into.
    [[nodiscard]] Result<std::uint64_t> bigEndian(std::uint64_t at, std::size_t width);

    CachedReader m_patch;
    // The magic is skipped here, not checked: the patch must already be known to hold those 5
    // bytes, or the subtraction in next would wrap.
    std::uint64_t m_at = ips::Magic.size();
    std::optional<std::uint64_t> m_truncation;
};

Result<std::uint64_t> IpsRecords::bigEndian(std::uint64_t at, std::size_t width) {
    std::array<std::uint8_t, ips::OffsetBytes> bytes{};
    if (auto read = m_patch.read(at, std::span(bytes).first(width)); !read)
        return std::unexpected(read.error());
    std::uint64_t value = 0;
    // The first byte ends up highest: 0x01 0x02 gives 0x0102, which is 258.
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes.at(i);
    return value;
}

// Each length is checked against the bytes left before the fields it covers are read, so a short
// patch is reported as a fault of the record at start and not as a failed read. m_at moves on only
// when a record or the end has been accepted.
Result<std::optional<Record>> IpsRecords::next() {
    const std::uint64_t size = m_patch.size();
    const std::uint64_t start = m_at;
    const std::uint64_t left = size - start;
    if (left < ips::End.size())
        return std::unexpected(at(ErrorKind::MissingEnd, start));
    const auto offset = bigEndian(start, ips::OffsetBytes);
    if (!offset)
        return std::unexpected(offset.error());
    // This has to come before the check for a full header, because a patch may end with these 3
    // bytes and nothing more.
    if (*offset == ips::EndAsOffset) {
        const std::uint64_t after = start + ips::End.size();
        // Either nothing or exactly 3 bytes may follow "EOF"; 1, 2 or 4 are Malformed, reported at
        // the first of them.
        if (size - after == ips::OffsetBytes) {
            const auto length = bigEndian(after, ips::OffsetBytes);
            if (!length)
                return std::unexpected(length.error());
            m_truncation = *length;
        } else if (size != after) {
            return std::unexpected(at(ErrorKind::Malformed, after));
        }
        // Nothing is left from here on, so one more call would give MissingEnd; callers stop at
        // the first empty result.
        m_at = size;
        return std::nullopt;
    }
    constexpr std::size_t Header = ips::OffsetBytes + ips::SizeBytes;
    if (left < Header)
        return std::unexpected(at(ErrorKind::Truncated, start));
    const auto length = bigEndian(start + ips::OffsetBytes, ips::SizeBytes);
    if (!length)
        return std::unexpected(length.error());
    Record record{.offset = *offset, .length = *length, .dataOffset = start + Header};
    if (*length != 0) {
        // Subtracting is fine because left is at least Header. With 12 bytes left and a length of
        // 8, only 7 follow the header, so the record is Truncated.
        if (left - Header < *length)
            return std::unexpected(at(ErrorKind::Truncated, start));
        m_at = start + Header + *length;
        return record;
    }
    // Size 0: a run, its length and its byte.
    constexpr std::size_t Run = Header + ips::SizeBytes + 1;
    if (left < Run)
        return std::unexpected(at(ErrorKind::Truncated, start));
    const auto runLength = bigEndian(start + Header, ips::SizeBytes);
    if (!runLength)
        return std::unexpected(runLength.error());
    // A run takes 8 bytes in the patch: offset 3, a zero size 2, run length 2, value 1. The value
    // is therefore at start + 7.
    const auto value = m_patch.byteAt(start + Run - 1);
    if (!value)
        return std::unexpected(value.error());
    if (*runLength == 0)
        return std::unexpected(at(ErrorKind::Malformed, start));
    record.length = *runLength;
    record.runValue = *value;
    m_at = start + Run;
    return record;
}

// Tells each record to use, which gives Result<void>, and gives the length after "EOF" if there
// is one. Fails as the records or use do.
template <typename Use>
Result<std::optional<std::uint64_t>> forEachRecord(const ByteSource &patch, Use use) {
    // A new IpsRecords for each call, so every pass starts again from the first record.
    IpsRecords records(patch);
    while (true) {
        const auto record = records.next();
        if (!record)
            return std::unexpected(record.error());
        const std::optional<Record> &next = *record;
        if (!next)
            return records.truncation();
        if (auto used = use(*next); !used)
            return std::unexpected(used.error());
    }
}

// The result's size: the image's, grown by the records that reach past it, then cut. Fails as
// the records do.
Result<AppliedPatch> readThrough(const ByteSource &image, const ByteSource &patch) {
    AppliedPatch applied{
        .format = PatchFormat::Ips, .imageSize = image.size(), .resultSize = image.size()};
    const auto truncation = forEachRecord(patch, [&applied](const Record &record) {
        // A record at 120 of 10 bytes takes an image of 100 to 130, and one inside the image
        // changes nothing. The sum cannot overflow, as the offset has 3 bytes and the length 2.
        applied.resultSize = std::max(applied.resultSize, record.offset + record.length);
        return Result<void>{};
    });
    if (!truncation)
        return std::unexpected(truncation.error());
    const std::optional<std::uint64_t> &length = *truncation;
    // The length can only cut. If the records reach 130, a length of 90 gives 90 and sets
    // ipsTruncated, while 200 leaves 130.
    if (length && *length < applied.resultSize) {
        applied.resultSize = *length;
        applied.ipsTruncated = true;
    }
    return applied;
}

Result<void> copyImage(const ByteSource &image, ByteOutput &output,
                       std::vector<std::uint8_t> &buffer) {
    // Copies in parts of at most ChunkSize, which buffer must be able to hold; the last part may
    // be shorter, and an empty image writes nothing.
    for (std::uint64_t offset = 0; offset < image.size(); offset += ChunkSize) {
        const auto part = std::span(buffer).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, image.size() - offset)));
        if (auto read = tagged(image.read(offset, part), Role::Source); !read)
            return read;
        if (auto written = tagged(output.write(offset, part), Role::Output); !written)
            return written;
    }
    return {};
}

Result<void> writeRecord(const Record &record, CachedReader &patch, ByteOutput &output,
                         std::vector<std::uint8_t> &buffer) {
    // One fill serves every part of a run, since the loop below reads into the buffer only for
    // records of bytes.
    if (record.runValue)
        std::ranges::fill(buffer, *record.runValue);
    for (std::uint64_t done = 0; done < record.length;) {
        const auto part = std::span(buffer).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, record.length - done)));
        if (!record.runValue)
            if (auto read = patch.read(record.dataOffset + done, part); !read)
                return read;
        if (auto written = tagged(output.write(record.offset + done, part), Role::Output); !written)
            return written;
        done += part.size();
    }
    return {};
}

} // namespace

// Every fault in the records is found by readThrough before the output is touched, so a malformed
// patch leaves it as it was. A read or write that fails later can leave it partly written.
Result<AppliedPatch> applyIps(const ByteSource &image, const ByteSource &patch,
                              ByteOutput &output) {
    auto applied = readThrough(image, patch);
    if (!applied)
        return applied;
    std::vector<std::uint8_t> buffer(ChunkSize);
    // Emptying comes first so that nothing the output held before outlives a shorter result. The
    // image is read after this, so it must not be the same file as the output.
    if (auto emptied = tagged(output.resize(0), Role::Output); !emptied)
        return std::unexpected(emptied.error());
    if (auto copied = copyImage(image, output, buffer); !copied)
        return std::unexpected(copied.error());
    // Record bytes are fetched through this reader, apart from the one forEachRecord uses for the
    // headers.
    CachedReader data(patch, Role::Patch);
    // Records are written in patch order, so where two overlap the later one's bytes stay.
    if (auto written = forEachRecord(
            patch, [&](const Record &record) { return writeRecord(record, data, output, buffer); });
        !written)
        return std::unexpected(written.error());
    // The cut comes last because records may write past the final length. Growth needs no resize,
    // as the writes themselves extend the output.
    if (applied->ipsTruncated)
        if (auto cut = tagged(output.resize(applied->resultSize), Role::Output); !cut)
            return std::unexpected(cut.error());
    return applied;
}

} // namespace patches::detail

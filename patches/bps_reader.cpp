// The BPS reader. Everything about the patch is checked before the image is read, the image
// before the first byte is written, and the result as it is written.

#include "patches/chunked_io.h"
#include "patches/crc32.h"
#include "patches/format_constants.h"
#include "patches/patch_readers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace patches::detail {

namespace {

using bps::Action;

Error at(ErrorKind kind, std::uint64_t offset) {
    return Error{.kind = kind, .role = Role::Patch, .offset = offset};
}

// One action, checked against the sizes and what came before it.
struct Step {
    Action kind{};
    std::uint64_t length = 0;
    std::uint64_t from = 0; // the source or output offset it copies from, or the patch offset
                            // of a TargetRead's bytes
};

// The parts of a patch before its actions.
struct Header {
    std::uint64_t sourceSize = 0;
    std::uint64_t targetSize = 0;
    std::uint64_t actionsStart = 0;
    std::uint64_t actionsEnd = 0;
    std::uint32_t sourceCrc = 0;
    std::uint32_t targetCrc = 0;
};

// Reads a patch's numbers and actions, front to back, refusing any that the sizes do not allow.
class BpsReader {
public:
    explicit BpsReader(const ByteSource &patch)
        : m_patch(patch, Role::Patch) {}

    [[nodiscard]] Result<Header> header();
    // The next action, or nothing once the actions end with the target written whole.
    [[nodiscard]] Result<std::optional<Step>> next();

private:
    [[nodiscard]] Result<std::uint64_t> number();
    [[nodiscard]] Result<std::uint32_t> littleEndian(std::uint64_t offset);
    [[nodiscard]] Result<std::uint64_t> moved(std::uint64_t cursor, std::uint64_t start,
                                              ErrorKind outside, std::uint64_t limit);

    CachedReader m_patch;
    Header m_header;
    std::uint64_t m_at = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_sourceCursor = 0;
    std::uint64_t m_targetCursor = 0;
};

Result<std::uint32_t> BpsReader::littleEndian(std::uint64_t offset) {
    std::array<std::uint8_t, bps::CrcBytes> bytes{};
    if (auto read = m_patch.read(offset, bytes); !read)
        return std::unexpected(read.error());
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes.at(i);
    return value;
}

// 7 bits a byte, low bits first, 0x80 marking the last byte; after each byte that is not the last,
// the next byte's scale is added, so that every number has one encoding. A number that would not
// fit in 64 bits is no size of any file.
Result<std::uint64_t> BpsReader::number() {
    constexpr std::uint64_t Most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t start = m_at;
    std::uint64_t value = 0;
    std::uint64_t scale = 1;
    while (true) {
        if (m_at >= m_header.actionsEnd)
            return std::unexpected(at(ErrorKind::Truncated, start));
        const auto byte = m_patch.byteAt(m_at++);
        if (!byte)
            return std::unexpected(byte.error());
        const std::uint64_t low = *byte & 0x7FU;
        if (low > (Most - value) / scale)
            return std::unexpected(at(ErrorKind::Malformed, start));
        value += low * scale;
        if ((*byte & 0x80U) != 0)
            return value;
        if (scale > (Most >> 7) || value > Most - (scale << 7))
            return std::unexpected(at(ErrorKind::Malformed, start));
        scale <<= 7;
        value += scale;
    }
}

Result<Header> BpsReader::header() {
    const std::uint64_t size = m_patch.size();
    if (size < bps::Magic.size() + bps::TrailerSize)
        return std::unexpected(at(ErrorKind::Truncated, bps::Magic.size()));
    m_header.actionsEnd = size - bps::TrailerSize;
    m_at = bps::Magic.size();
    for (std::uint64_t *field : {&m_header.sourceSize, &m_header.targetSize}) {
        const auto value = number();
        if (!value)
            return std::unexpected(value.error());
        *field = *value;
    }
    const std::uint64_t metadataAt = m_at;
    const auto metadataSize = number();
    if (!metadataSize)
        return std::unexpected(metadataSize.error());
    // The metadata is skipped, never read: what it says is for people.
    if (*metadataSize > m_header.actionsEnd - m_at)
        return std::unexpected(at(ErrorKind::Truncated, metadataAt));
    m_at += *metadataSize;
    m_header.actionsStart = m_at;
    const auto sourceCrc = littleEndian(m_header.actionsEnd);
    const auto targetCrc = littleEndian(m_header.actionsEnd + bps::CrcBytes);
    if (!sourceCrc)
        return std::unexpected(sourceCrc.error());
    if (!targetCrc)
        return std::unexpected(targetCrc.error());
    m_header.sourceCrc = *sourceCrc;
    m_header.targetCrc = *targetCrc;
    return m_header;
}

// A copy cursor moved by the number that follows a copy: its distance shifted left, its sign in
// bit 0. A move before the start, or past the largest offset, reads outside the file it copies
// from, of size limit.
Result<std::uint64_t> BpsReader::moved(std::uint64_t cursor, std::uint64_t start, ErrorKind outside,
                                       std::uint64_t limit) {
    const auto move = number();
    if (!move)
        return std::unexpected(move.error());
    const std::uint64_t distance = *move >> 1;
    const bool back = (*move & 1U) != 0;
    if (back ? distance > cursor : distance > std::numeric_limits<std::uint64_t>::max() - cursor)
        return std::unexpected(
            Error{.kind = outside,
                  .role = Role::Patch,
                  .offset = start,
                  .expectedSize = limit,
                  .foundSize = back ? 0 : std::numeric_limits<std::uint64_t>::max()});
    return back ? cursor - distance : cursor + distance;
}

Result<std::optional<Step>> BpsReader::next() {
    const std::uint64_t start = m_at;
    if (start >= m_header.actionsEnd) {
        if (m_written != m_header.targetSize)
            return std::unexpected(Error{.kind = ErrorKind::EndsShortOfTarget,
                                         .role = Role::Patch,
                                         .offset = start,
                                         .expectedSize = m_header.targetSize,
                                         .foundSize = m_written});
        return std::nullopt;
    }
    const auto command = number();
    if (!command)
        return std::unexpected(command.error());
    Step step{.kind = static_cast<Action>(*command & 3U), .length = (*command >> 2) + 1};
    // Each refusal names the size the action would pass and how far it would reach.
    const auto refuse = [&](ErrorKind kind, std::uint64_t limit, std::uint64_t from) {
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        return std::unexpected(
            Error{.kind = kind,
                  .role = Role::Patch,
                  .offset = start,
                  .expectedSize = limit,
                  .foundSize = step.length > most - from ? most : from + step.length});
    };
    const Header &sizes = m_header;
    if (step.length > sizes.targetSize - m_written)
        return refuse(ErrorKind::WritesPastTarget, sizes.targetSize, m_written);
    switch (step.kind) {
    case Action::SourceRead:
        step.from = m_written;
        if (m_written > sizes.sourceSize || step.length > sizes.sourceSize - m_written)
            return refuse(ErrorKind::ReadsOutsideSource, sizes.sourceSize, m_written);
        break;
    case Action::TargetRead:
        step.from = m_at;
        if (step.length > sizes.actionsEnd - m_at)
            return std::unexpected(at(ErrorKind::Truncated, start));
        m_at += step.length;
        break;
    case Action::SourceCopy: {
        const auto cursor =
            moved(m_sourceCursor, start, ErrorKind::ReadsOutsideSource, sizes.sourceSize);
        if (!cursor)
            return std::unexpected(cursor.error());
        if (*cursor > sizes.sourceSize || step.length > sizes.sourceSize - *cursor)
            return refuse(ErrorKind::ReadsOutsideSource, sizes.sourceSize, *cursor);
        step.from = *cursor;
        m_sourceCursor = *cursor + step.length;
        break;
    }
    case Action::TargetCopy: {
        const auto cursor = moved(m_targetCursor, start, ErrorKind::ReadsOutsideOutput, m_written);
        if (!cursor)
            return std::unexpected(cursor.error());
        // Each byte is read before the byte the copy writes, so the copy may overlap itself.
        if (*cursor >= m_written)
            return refuse(ErrorKind::ReadsOutsideOutput, m_written, *cursor);
        step.from = *cursor;
        m_targetCursor = *cursor + step.length;
        break;
    }
    }
    m_written += step.length;
    return step;
}

Result<std::uint32_t> crcOf(const ByteSource &source, std::uint64_t size, Role role,
                            std::vector<std::uint8_t> &buffer) {
    std::uint32_t crc = 0;
    for (std::uint64_t offset = 0; offset < size; offset += ChunkSize) {
        const auto part = std::span(buffer).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - offset)));
        if (auto read = tagged(source.read(offset, part), role); !read)
            return std::unexpected(read.error());
        crc = crc32(crc, part);
    }
    return crc;
}

// The checks on the patch alone: its CRC32, its numbers, every action.
Result<Header> checkPatch(const ByteSource &patch, std::vector<std::uint8_t> &buffer) {
    if (patch.size() < bps::Magic.size() + bps::TrailerSize)
        return std::unexpected(at(ErrorKind::Truncated, bps::Magic.size()));
    const std::uint64_t crcAt = patch.size() - bps::CrcBytes;
    const auto found = crcOf(patch, crcAt, Role::Patch, buffer);
    if (!found)
        return std::unexpected(found.error());
    std::array<std::uint8_t, bps::CrcBytes> stored{};
    if (auto read = tagged(patch.read(crcAt, stored), Role::Patch); !read)
        return std::unexpected(read.error());
    std::uint32_t expected = 0;
    for (std::size_t i = stored.size(); i-- > 0;)
        expected = (expected << 8) | stored.at(i);
    if (*found != expected)
        return std::unexpected(Error{.kind = ErrorKind::PatchDamaged,
                                     .role = Role::Patch,
                                     .expectedCrc = expected,
                                     .foundCrc = *found});
    BpsReader reader(patch);
    const auto header = reader.header();
    if (!header)
        return header;
    if (header->targetSize > MaxTargetSize)
        return std::unexpected(Error{.kind = ErrorKind::TargetTooLarge,
                                     .role = Role::Patch,
                                     .expectedSize = header->targetSize});
    while (true) {
        const auto step = reader.next();
        if (!step)
            return std::unexpected(step.error());
        if (!*step)
            return header;
    }
}

// Copies length bytes that the output already holds from `from` on to its end. Where the copy
// overlaps what it writes, the bytes repeat every distance bytes: that pattern is read once and
// written a buffer at a time.
Result<void> copyWithin(SequentialWriter &writer, std::uint64_t from, std::uint64_t length,
                        std::vector<std::uint8_t> &buffer) {
    const std::uint64_t distance = writer.position() - from;
    if (distance < length && distance <= ChunkSize / 2) {
        const auto period = static_cast<std::size_t>(distance);
        if (auto read = writer.readBack(from, std::span(buffer).first(period)); !read)
            return read;
        // Doubling keeps the filled part a whole number of periods.
        const std::size_t whole = ChunkSize / period * period;
        const auto fill = static_cast<std::size_t>(std::min<std::uint64_t>(whole, length));
        for (std::size_t filled = period; filled < fill; filled *= 2)
            std::copy_n(buffer.begin(), std::min(filled, fill - filled),
                        buffer.begin() + static_cast<std::ptrdiff_t>(filled));
        for (std::uint64_t done = 0; done < length;) {
            const auto part =
                static_cast<std::size_t>(std::min<std::uint64_t>(whole, length - done));
            if (auto written = writer.append(std::span(buffer).first(part)); !written)
                return written;
            done += part;
        }
        return {};
    }
    for (std::uint64_t done = 0; done < length;) {
        const auto part = static_cast<std::size_t>(
            std::min({std::uint64_t{ChunkSize}, length - done, writer.position() - from}));
        if (auto read = writer.readBack(from, std::span(buffer).first(part)); !read)
            return read;
        if (auto written = writer.append(std::span(buffer).first(part)); !written)
            return written;
        from += part;
        done += part;
    }
    return {};
}

// Copies length bytes of source from `from` on to the output's end.
Result<void> copyFrom(CachedReader &source, std::uint64_t from, std::uint64_t length,
                      SequentialWriter &writer, std::vector<std::uint8_t> &buffer) {
    for (std::uint64_t done = 0; done < length;) {
        const auto part = std::span(buffer).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, length - done)));
        if (auto read = source.read(from + done, part); !read)
            return read;
        if (auto written = writer.append(part); !written)
            return written;
        done += part.size();
    }
    return {};
}

// Writes the result and gives its CRC32.
Result<std::uint32_t> writeResult(const ByteSource &image, const ByteSource &patch,
                                  ByteOutput &output, std::vector<std::uint8_t> &buffer) {
    if (auto emptied = tagged(output.resize(0), Role::Output); !emptied)
        return std::unexpected(emptied.error());
    BpsReader reader(patch);
    if (auto header = reader.header(); !header)
        return std::unexpected(header.error());
    CachedReader source(image, Role::Source);
    CachedReader literal(patch, Role::Patch);
    SequentialWriter writer(output);
    while (true) {
        const auto step = reader.next();
        if (!step)
            return std::unexpected(step.error());
        const std::optional<Step> &next = *step;
        if (!next) {
            if (auto flushed = writer.flush(); !flushed)
                return std::unexpected(flushed.error());
            return writer.crc();
        }
        const Step &action = *next;
        Result<void> done;
        if (action.kind == Action::TargetRead)
            done = copyFrom(literal, action.from, action.length, writer, buffer);
        else if (action.kind == Action::TargetCopy)
            done = copyWithin(writer, action.from, action.length, buffer);
        else
            done = copyFrom(source, action.from, action.length, writer, buffer);
        if (!done)
            return std::unexpected(done.error());
    }
}

} // namespace

Result<AppliedPatch> applyBps(const ByteSource &image, const ByteSource &patch,
                              ByteOutput &output) {
    std::vector<std::uint8_t> buffer(ChunkSize);
    const auto header = checkPatch(patch, buffer);
    if (!header)
        return std::unexpected(header.error());

    const auto imageCrc = crcOf(image, image.size(), Role::Source, buffer);
    if (!imageCrc)
        return std::unexpected(imageCrc.error());
    const bool isSource = image.size() == header->sourceSize && *imageCrc == header->sourceCrc;
    const bool isTarget = image.size() == header->targetSize && *imageCrc == header->targetCrc;
    if (!isSource)
        return std::unexpected(
            Error{.kind = isTarget ? ErrorKind::AlreadyPatched : ErrorKind::WrongImage,
                  .role = Role::Source,
                  .expectedSize = header->sourceSize,
                  .foundSize = image.size(),
                  .expectedCrc = header->sourceCrc,
                  .foundCrc = *imageCrc});

    const auto resultCrc = writeResult(image, patch, output, buffer);
    if (!resultCrc)
        return std::unexpected(resultCrc.error());
    if (*resultCrc != header->targetCrc)
        return std::unexpected(Error{.kind = ErrorKind::ResultMismatch,
                                     .role = Role::Output,
                                     .expectedCrc = header->targetCrc,
                                     .foundCrc = *resultCrc});
    return AppliedPatch{.format = PatchFormat::Bps,
                        .imageSize = image.size(),
                        .resultSize = output.size(),
                        .imageCrc = *imageCrc,
                        .resultCrc = header->targetCrc};
}

} // namespace patches::detail

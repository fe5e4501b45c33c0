/*
 * Compares a source and a target in one pass and feeds what it finds to an IPS or BPS encoder.
 * makePatch picks the encoder and hands it to a DifferenceScan, which reads both inputs at the
 * same offsets, cuts each chunk into equal and differing runs, and joins neighbouring differing
 * runs into stretches for the observer. The running CRC32s and the open stretch pass from one
 * chunk to the next, so chunks must go in order of offset. The encoder can finish only after the
 * last read, when both CRC32s are whole.
 */
#include "patches/make_patch.h"

#include "patches/chunked_io.h"
#include "patches/crc32.h"
#include "patches/patch_encoders.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace patches {

namespace {

using detail::PatchEncoder;
using detail::tagged;

// Copies the bytes instead of casting the pointer, as a run can start at any alignment.
std::uint64_t wordAt(const std::uint8_t *bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// How many bytes from the start a and b share, a word at a time: most of two images is equal.
std::size_t equalPrefix(const std::uint8_t *a, const std::uint8_t *b, std::size_t count) {
    constexpr std::size_t Word = sizeof(std::uint64_t);
    std::size_t i = 0;
    // Ors four XORs so that one branch settles 32 bytes. A block that holds a difference is left
    // to the next loop, which finds the byte. The bound count - i cannot wrap, since i never
    // passes count.
    while (count - i >= 4 * Word &&
           ((wordAt(a + i) ^ wordAt(b + i)) | (wordAt(a + i + Word) ^ wordAt(b + i + Word)) |
            (wordAt(a + i + 2 * Word) ^ wordAt(b + i + 2 * Word)) |
            (wordAt(a + i + 3 * Word) ^ wordAt(b + i + 3 * Word))) == 0)
        i += 4 * Word;
    for (; count - i >= Word; i += Word) {
        const std::uint64_t differs = wordAt(a + i) ^ wordAt(b + i);
        if (differs != 0) {
            // The first byte in memory is the word's low end on little-endian and its high end on
            // big-endian, so zeros are counted from that end. Little-endian: 0x120000 has 17
            // trailing zeros, and 17 / 8 is byte 2.
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(differs)
                                                                        : std::countl_zero(differs);
            return i + static_cast<std::size_t>(bits) / 8;
        }
    }
    // Fewer than eight bytes are left, and a whole word would read past the end.
    while (i < count && a[i] == b[i])
        ++i;
    return i;
}

std::size_t differingPrefix(const std::uint8_t *a, const std::uint8_t *b, std::size_t count) {
    std::size_t i = 0;
    while (i < count && a[i] != b[i])
        ++i;
    return i;
}

// The one pass over both files: reads each a chunk at a time, tells the encoder every run of
// equal and differing bytes, the observer every stretch, and keeps both CRC32s.
class DifferenceScan {
public:
    DifferenceScan(const ByteSource &source, const ByteSource &target, PatchEncoder &encoder,
                   const StretchObserver &onStretch)
        : m_source(source)
        , m_target(target)
        , m_encoder(encoder)
        , m_onStretch(onStretch)
        , m_sourceChunk(ChunkSize)
        , m_targetChunk(ChunkSize) {}

    [[nodiscard]] Result<void> run(MadePatch &made);

private:
    [[nodiscard]] Result<void> chunk(std::uint64_t offset, std::size_t count, std::size_t shared);
    void endStretch();

    const ByteSource &m_source;
    const ByteSource &m_target;
    PatchEncoder &m_encoder;
    const StretchObserver &m_onStretch;
    std::vector<std::uint8_t> m_sourceChunk;
    std::vector<std::uint8_t> m_targetChunk;
    std::uint32_t m_sourceCrc = 0;
    std::uint32_t m_targetCrc = 0;
    std::uint64_t m_differing = 0;
    std::uint64_t m_stretches = 0;
    // Open while the last byte scanned differs; kept across chunks so that a stretch over a
    // chunk's edge is told and counted once.
    std::optional<Stretch> m_stretch;
};

Result<void> DifferenceScan::run(MadePatch &made) {
    const std::uint64_t sourceSize = m_source.size();
    const std::uint64_t targetSize = m_target.size();
    for (std::uint64_t offset = 0; offset < targetSize; offset += ChunkSize) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, targetSize - offset));
        // The comparison comes first because sourceSize - offset would wrap once offset is past
        // the source's end.
        const auto shared = static_cast<std::size_t>(
            offset < sourceSize ? std::min<std::uint64_t>(count, sourceSize - offset) : 0);
        if (auto done = chunk(offset, count, shared); !done)
            return done;
    }
    // A stretch that reaches the target's end has no equal run after it to close it.
    endStretch();
    // What the source holds past the target's end is in its CRC32 and in no run.
    for (std::uint64_t offset = targetSize; offset < sourceSize; offset += ChunkSize) {
        const auto part = std::span(m_sourceChunk)
                              .first(static_cast<std::size_t>(
                                  std::min<std::uint64_t>(ChunkSize, sourceSize - offset)));
        if (auto read = tagged(m_source.read(offset, part), Role::Source); !read)
            return read;
        m_sourceCrc = crc32(m_sourceCrc, part);
    }
    if (auto finished = m_encoder.finish(m_sourceCrc, m_targetCrc); !finished)
        return finished;
    made.sourceCrc = m_sourceCrc;
    made.targetCrc = m_targetCrc;
    made.differingBytes = m_differing;
    made.stretches = m_stretches;
    return {};
}

Result<void> DifferenceScan::chunk(std::uint64_t offset, std::size_t count, std::size_t shared) {
    const auto target = std::span(m_targetChunk).first(count);
    const auto source = std::span(m_sourceChunk).first(shared);
    if (auto read = tagged(m_target.read(offset, target), Role::Target); !read)
        return read;
    if (auto read = tagged(m_source.read(offset, source), Role::Source); !read)
        return read;
    m_targetCrc = crc32(m_targetCrc, target);
    m_sourceCrc = crc32(m_sourceCrc, source);

    std::size_t i = 0;
    while (i < count) {
        // source holds only shared bytes, so it is indexed only below that; the rest of the target
        // counts as differing.
        const std::size_t equal =
            i < shared ? equalPrefix(&target[i], &source[i], shared - i) : std::size_t{0};
        if (equal > 0) {
            endStretch();
            if (auto told = m_encoder.same(offset + i, target.subspan(i, equal)); !told)
                return told;
            i += equal;
            continue;
        }
        // At least 1, since equal is 0 here, so the loop always moves on. With count 10, shared 6
        // and no equal byte, the runs are 6 and then 4 bytes, in one stretch.
        const std::size_t differing =
            i < shared ? differingPrefix(&target[i], &source[i], shared - i) : count - i;
        if (!m_stretch)
            m_stretch = Stretch{.offset = offset + i};
        m_stretch->length += differing;
        m_differing += differing;
        if (auto told = m_encoder.differ(offset + i, target.subspan(i, differing)); !told)
            return told;
        i += differing;
    }
    return {};
}

void DifferenceScan::endStretch() {
    if (!m_stretch)
        return;
    ++m_stretches;
    // An empty std::function throws when called, and the observer is optional.
    if (m_onStretch)
        m_onStretch(*m_stretch);
    m_stretch.reset();
}

} // namespace

Result<MadePatch> makePatch(PatchFormat format, const ByteSource &source, const ByteSource &target,
                            ByteSink &patch, const StretchObserver &onStretch) {
    detail::PatchWriter out(patch);
    auto encoder = format == PatchFormat::Ips
                       ? detail::ipsEncoder(out, source.size(), target.size())
                       : detail::bpsEncoder(out, source.size(), target.size());
    if (!encoder)
        return std::unexpected(encoder.error());
    MadePatch made{.format = format, .sourceSize = source.size(), .targetSize = target.size()};
    DifferenceScan scan(source, target, **encoder, onStretch);
    if (auto scanned = scan.run(made); !scanned)
        return std::unexpected(scanned.error());
    // A failure here still fails the patch, so its size and CRC32 are taken only afterwards.
    if (auto flushed = out.flush(); !flushed)
        return std::unexpected(flushed.error());
    made.patchSize = out.size();
    made.patchCrc = out.crc();
    made.ipsTruncates = format == PatchFormat::Ips && target.size() < source.size();
    return made;
}

} // namespace patches

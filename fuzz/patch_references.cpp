/*
 * Applies IPS and BPS patches to an image in memory and gives a verdict with the result. Both
 * readers walk the patch with one position, checking that enough bytes are left before each read
 * or advance, and refuse at the first rule broken. A result past ReferenceLimit stops the building
 * but not the walk, so a malformed patch is still refused rather than called too large. The
 * byte-order helpers read fixed fields, and crcOf checks the BPS checksums.
 */
#include "patch_references.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace patches::fuzzing {

void require(bool holds, std::string_view what) {
    if (holds)
        return;
    // The view need not end in a zero byte, so its length is passed along.
    static_cast<void>(std::fprintf(stderr, "invariant broken: %.*s\n",
                                   static_cast<int>(what.size()), what.data()));
    std::abort();
}

std::uint32_t crcOf(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(
        ::crc32(::crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

namespace {

using Verdict = Reference::Verdict;
// Wider than 64 bits, so that a number can be compared with UINT64_MAX before it would wrap.
__extension__ using Wide = unsigned __int128;

std::uint64_t bigEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    // Reads exactly four bytes, last one first: 78 56 34 12 gives 0x12345678.
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

Reference referenceIps(std::span<const std::uint8_t> image, std::span<const std::uint8_t> patch) {
    const std::string_view magic = "PATCH";
    if (patch.size() < 5 || !std::equal(magic.begin(), magic.end(), patch.begin()))
        return {};
    std::vector<std::uint8_t> result(image.begin(), image.end());
    bool tooLarge = false;
    std::size_t at = 5;
    while (true) {
        // The position never passes the patch's size, so this subtraction cannot wrap.
        if (patch.size() - at < 3)
            return {};
        const std::uint64_t offset = bigEndian(patch.subspan(at, 3));
        // These are the letters "EOF" read as an offset, so no record can start at that offset.
        if (offset == 0x454F46) {
            const std::size_t rest = patch.size() - at - 3;
            // Either nothing or a 3-byte length may follow. A length at or above the result's size
            // changes nothing.
            if (rest == 3 && !tooLarge) {
                const std::uint64_t length = bigEndian(patch.subspan(at + 3, 3));
                if (length < result.size())
                    result.resize(length);
            } else if (rest != 0 && rest != 3) {
                return {};
            }
            break;
        }
        if (patch.size() - at < 5)
            return {};
        const std::size_t size = bigEndian(patch.subspan(at + 3, 2));
        std::vector<std::uint8_t> bytes;
        // A size of 0 marks a run: a 2-byte count and the byte to repeat. 00 00 10 00 00 00 04 FF
        // writes four FF bytes at offset 16. A count of 0 is refused.
        if (size == 0) {
            if (patch.size() - at < 8 || bigEndian(patch.subspan(at + 5, 2)) == 0)
                return {};
            bytes.assign(bigEndian(patch.subspan(at + 5, 2)), patch[at + 7]);
            at += 8;
        } else {
            if (patch.size() - at - 5 < size)
                return {};
            bytes.assign(patch.begin() + static_cast<long>(at + 5),
                         patch.begin() + static_cast<long>(at + 5 + size));
            at += 5 + size;
        }
        // Stays set even if the length after "EOF" would cut the result below the limit again.
        if (offset + bytes.size() > ReferenceLimit)
            tooLarge = true;
        if (tooLarge)
            continue;
        if (result.size() < offset + bytes.size())
            result.resize(offset + bytes.size());
        std::copy(bytes.begin(), bytes.end(), result.begin() + static_cast<long>(offset));
    }
    if (tooLarge)
        return {Verdict::TooLarge, {}};
    return {Verdict::Applies, std::move(result)};
}

Reference referenceBps(std::span<const std::uint8_t> image, std::span<const std::uint8_t> patch,
                       bool checkResult) {
    const std::string_view magic = "BPS1";
    if (patch.size() < 16 || !std::equal(magic.begin(), magic.end(), patch.begin()))
        return {};
    // The last 12 bytes are three checksums: the image's at end, the result's at end + 4 and the
    // patch's own at end + 8, which covers everything before it.
    const std::size_t end = patch.size() - 12;
    if (crcOf(patch.first(patch.size() - 4)) != littleEndian(patch.subspan(patch.size() - 4)))
        return {};
    std::size_t at = 4;
    // A number, or nothing when it runs into the checksums or passes 64 bits.
    const auto number = [&]() -> std::optional<std::uint64_t> {
        Wide value = 0;
        Wide scale = 1;
        while (at < end) {
            const std::uint8_t byte = patch[at++];
            value += (byte & 0x7F) * scale;
            if (value > UINT64_MAX)
                return std::nullopt;
            // The high bit marks the last byte; the others give 7 bits each, lowest first.
            if ((byte & 0x80) != 0)
                return static_cast<std::uint64_t>(value);
            scale <<= 7;
            // Added for each byte that goes on, so that no number has two spellings: 80 is 0, and
            // 00 80 is 128, not 0 again.
            value += scale;
            if (value > UINT64_MAX)
                return std::nullopt;
        }
        return std::nullopt;
    };
    // Each call moves the position, so the three must be read in this order.
    const auto sourceSize = number();
    const auto targetSize = number();
    const auto metadataSize = number();
    if (!sourceSize || !targetSize || !metadataSize || *metadataSize > end - at ||
        *targetSize > (std::uint64_t{1} << 30))
        return {};
    at += *metadataSize;
    if (image.size() != *sourceSize || crcOf(image) != littleEndian(patch.subspan(end)))
        return {};
    const bool tooLarge = *targetSize > ReferenceLimit;
    std::vector<std::uint8_t> result;
    std::uint64_t written = 0;
    std::int64_t sourceCursor = 0;
    std::int64_t targetCursor = 0;
    while (at < end) {
        const auto command = number();
        if (!command)
            return {};
        // The low two bits choose the action, the rest is the length less one: 14 is action 2 over
        // 4 bytes.
        const std::uint64_t length = (*command >> 2) + 1;
        const unsigned action = *command & 3;
        // Keeps written at or below the target size, so the subtraction cannot wrap and the sums
        // below stay small.
        if (length > *targetSize - written)
            return {};
        if (action == 0) {
            // Copies from the image at the same position the output has reached.
            if (written + length > image.size())
                return {};
            if (!tooLarge)
                result.insert(result.end(), image.begin() + static_cast<long>(written),
                              image.begin() + static_cast<long>(written + length));
        } else if (action == 1) {
            if (length > end - at)
                return {};
            if (!tooLarge)
                result.insert(result.end(), patch.begin() + static_cast<long>(at),
                              patch.begin() + static_cast<long>(at + length));
            at += length;
        } else {
            const auto move = number();
            // With the distance at most 2^62 and the cursor kept within the image or near the
            // output, the signed sum below cannot overflow.
            if (!move || (*move >> 1) > (std::uint64_t{1} << 62))
                return {};
            const auto distance = static_cast<std::int64_t>(*move >> 1);
            std::int64_t &cursor = action == 2 ? sourceCursor : targetCursor;
            // The lowest bit is the sign: 4 moves forward by 2, 5 back by 2. Each cursor carries
            // on from where its last copy ended.
            cursor += (*move & 1) != 0 ? -distance : distance;
            if (cursor < 0)
                return {};
            const auto from = static_cast<std::uint64_t>(cursor);
            if (action == 2 && (from > image.size() || length > image.size() - from))
                return {};
            // Compared with written, as result stays empty when too large. Only the start must
            // already be written.
            if (action == 3 && from >= written)
                return {};
            // Byte by byte, because a copy from the target may read what it has just added:
            // starting one byte back with length 4 repeats the last byte four times.
            for (std::uint64_t i = 0; i < length && !tooLarge; ++i)
                result.push_back(action == 2 ? image[from + i] : result[from + i]);
            cursor += static_cast<std::int64_t>(length);
        }
        written += length;
    }
    if (written != *targetSize)
        return {};
    // Comes before the checksum, since no result was built to compare.
    if (tooLarge)
        return {Verdict::TooLarge, {}};
    if (checkResult && crcOf(result) != littleEndian(patch.subspan(end + 4)))
        return {};
    return {Verdict::Applies, std::move(result)};
}

} // namespace patches::fuzzing

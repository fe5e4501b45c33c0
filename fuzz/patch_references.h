#pragma once

// Readers of both patch formats that share nothing with the library: written from the formats'
// published descriptions, holding every file in memory, slow and plain. The fuzz target holds
// the library to what they give.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace patches::fuzzing {

// Aborts with the message when the invariant does not hold, so that libFuzzer keeps the input.
void require(bool holds, std::string_view what);

// The CRC32 of bytes, by zlib itself.
[[nodiscard]] std::uint32_t crcOf(std::span<const std::uint8_t> bytes);

struct Reference {
    enum class Verdict : std::uint8_t {
        Applies,  // result holds what the patch makes of the image
        Refused,  // the description does not allow the patch, or it does not fit the image
        TooLarge, // the result would be larger than a reference holds
    };
    Verdict verdict = Verdict::Refused;
    std::vector<std::uint8_t> result;
};

// The largest result a reference makes.
inline constexpr std::size_t ReferenceLimit = std::size_t{1} << 20;

// IPS: the image, each record written over it (zero bytes filling a gap past its end), then cut
// to the length after "EOF" where that is shorter.
[[nodiscard]] Reference referenceIps(std::span<const std::uint8_t> image,
                                     std::span<const std::uint8_t> patch);

// BPS, with every check the format's description implies: the patch's own CRC32, the image's
// size and CRC32, every action within the source, what is written and the target size, the
// result's size and CRC32; and a target no larger than 1 GiB. With checkResult false, the
// result's CRC32 is not compared.
[[nodiscard]] Reference referenceBps(std::span<const std::uint8_t> image,
                                     std::span<const std::uint8_t> patch, bool checkResult = true);

} // namespace patches::fuzzing

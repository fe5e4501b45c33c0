#pragma once

#include <cstdint>
#include <span>

namespace patches {

// The CRC32 of zlib, PNG and both patch formats: crc continued over bytes, 0 before the first.
[[nodiscard]] std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The CRC32 of two stretches one after the other, from each one's CRC32 and the second's length.
[[nodiscard]] std::uint32_t crc32Combine(std::uint32_t first, std::uint32_t second,
                                         std::uint64_t secondLength);

} // namespace patches

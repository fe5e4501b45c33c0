#pragma once

#include <cstdint>
#include <span>

namespace patches {

// The CRC32 of zlib, PNG and both patch formats: crc continued over bytes, 0 before the first.
[[nodiscard]] std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

} // namespace patches

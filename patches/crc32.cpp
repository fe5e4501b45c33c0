#include "patches/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace patches {

std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    uLong value = crc;
    while (!bytes.empty()) {
        const std::size_t part = std::min<std::size_t>(bytes.size(), UINT_MAX);
        value = ::crc32(value, bytes.data(), static_cast<uInt>(part));
        bytes = bytes.subspan(part);
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return static_cast<std::uint32_t>(
        ::crc32_combine64(first, second, static_cast<z_off64_t>(secondLength)));
}

} // namespace patches

#include "patches/crc32.h"

#include <libdeflate.h>

namespace patches {

// libdeflate's CRC32 uses the processor's carry-less multiply where it has one: on the machine
// the project is measured on it is 2.5 times as fast as zlib's, which is most of what applying a
// BPS patch costs over copying the image (docs/performance.md).
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

} // namespace patches

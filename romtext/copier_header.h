#pragma once

#include <cstdint>

// The header some cartridge copiers put in front of the game: 512 bytes, so that an image carrying
// one is 512 bytes longer than a whole number of KiB, and its texts lie 512 bytes further on than
// in the game itself. Positions stay absolute all the same: what carries a header is said, and a
// write into it asked about, never shifted.

namespace romtext {

inline constexpr std::uint64_t CopierHeaderSize = 512;

// Whether an image of size bytes most likely starts with a copier's header.
[[nodiscard]] constexpr bool LooksHeadered(std::uint64_t size) {
    return size % 1024 == CopierHeaderSize;
}

} // namespace romtext

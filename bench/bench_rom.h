#pragma once

#include "romtext/field_table.h"
#include "romtext/tests/synthetic_rom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The two image sizes every benchmark runs on: a small cartridge and a large one. The fields lie
// in the first 312541 bytes of both, so nothing but the file's size differs.
inline constexpr std::size_t SmallRomKiB = 512;
inline constexpr std::size_t LargeRomKiB = std::size_t{8} * 1024;

// A synthetic ROM image whose every field holds a text as long as its box allows, with the texts
// and the exact bytes writing them back puts into each field.
struct BenchRom {
    // Throws when the image cannot be made.
    explicit BenchRom(std::size_t kib);

    romtext::testing::SyntheticRom image;
    std::array<std::string, romtext::FieldCount> texts;
    std::array<std::vector<std::uint8_t>, romtext::FieldCount> fieldBytes;
};

// The image of the given size, made once per run and left in the page cache. Throws when the image
// cannot be made.
[[nodiscard]] const BenchRom &benchRom(std::size_t kib);

} // namespace bench

#pragma once

#include "romtext/field_commands.h"
#include "romtext/field_table.h"
#include "romtext/selectable_text.h"
#include "romtext/tests/synthetic_rom.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Gives each benchmark of the fields its one argument, the image's size in KiB, at both sizes.
void imageSizes(benchmark::internal::Benchmark *bench);

// The image of the size a benchmark's argument names. Throws when the image cannot be made.
[[nodiscard]] const BenchRom &imageOf(const benchmark::State &state);

// One text box a row holding the row's text, as the window's boxes hold them after Load, so that
// writing them back writes every field's own bytes again; or holding another text of the same
// length, so that writing it changes every field.
struct BenchBoxes {
    enum class Texts { TheRoms, Others };
    explicit BenchBoxes(const BenchRom &rom, Texts texts = Texts::TheRoms);

    std::array<std::unique_ptr<romtext::StringTextBox>, romtext::FieldCount> boxes;
    romtext::FieldBoxes pointers{};
};

} // namespace bench

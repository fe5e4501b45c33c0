#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 35 text fields the editor knows, at fixed absolute positions of every ROM image. The
// numbers are the game's own and are used as they stand: some fields share their last bytes
// with the next field, and some cover more bytes than their box can show.

namespace romtext {

// The part of the main window a field's box stands in.
enum class FieldGroup { Top, Setup, Configuration, Bottom };

// One field. Positions are 1-based: the byte at position P lies at file offset P - 1.
struct FieldSpec {
    int box;                    // the main window's box Text<box> that shows the field
    std::int32_t firstPosition; // position of the field's first byte
    std::int16_t lastIndex;     // index of the field's last byte, counted from 0
    int limit;                  // the most characters the box holds
    FieldGroup group;

    [[nodiscard]] constexpr int byteCount() const { return lastIndex + 1; }
    [[nodiscard]] constexpr std::int32_t lastPosition() const { return firstPosition + lastIndex; }
};

inline constexpr std::size_t FieldCount = 35;

// The rows in the order they are read and written.
inline constexpr std::array<FieldSpec, FieldCount> FieldTable{{
    {1, 311905, 13, 14, FieldGroup::Top},
    {2, 311925, 11, 11, FieldGroup::Top},
    {3, 311936, 5, 6, FieldGroup::Setup},
    {4, 311943, 5, 6, FieldGroup::Setup},
    {5, 311950, 5, 6, FieldGroup::Setup},
    {6, 311957, 9, 8, FieldGroup::Top},
    {7, 311966, 4, 4, FieldGroup::Top},
    {8, 311971, 5, 6, FieldGroup::Top},
    {9, 311978, 8, 6, FieldGroup::Top},
    {10, 311985, 14, 14, FieldGroup::Top},
    {11, 311999, 32, 32, FieldGroup::Top},
    {12, 312031, 1, 2, FieldGroup::Top},
    {13, 312034, 2, 3, FieldGroup::Top},
    {14, 312038, 24, 25, FieldGroup::Setup},
    {15, 312063, 27, 28, FieldGroup::Setup},
    {16, 312091, 5, 6, FieldGroup::Setup},
    {17, 312098, 5, 6, FieldGroup::Setup},
    {18, 312105, 36, 37, FieldGroup::Setup},
    {19, 312142, 11, 12, FieldGroup::Setup},
    {20, 312155, 10, 11, FieldGroup::Setup},
    {21, 312167, 17, 17, FieldGroup::Setup},
    {22, 312185, 13, 13, FieldGroup::Setup},
    {23, 312199, 13, 13, FieldGroup::Setup},
    {24, 312213, 39, 27, FieldGroup::Configuration},
    {25, 312253, 39, 27, FieldGroup::Configuration},
    {26, 312293, 39, 27, FieldGroup::Configuration},
    {27, 312333, 39, 27, FieldGroup::Configuration},
    {28, 312373, 39, 27, FieldGroup::Configuration},
    {29, 312413, 39, 27, FieldGroup::Configuration},
    {30, 312453, 39, 28, FieldGroup::Configuration},
    {31, 312493, 18, 14, FieldGroup::Bottom},
    {32, 312507, 19, 14, FieldGroup::Bottom},
    {33, 312521, 12, 13, FieldGroup::Bottom},
    {34, 312534, 2, 3, FieldGroup::Bottom},
    {35, 312538, 3, 4, FieldGroup::Bottom},
}};

// The last index of the bytes a row owns. A byte shared with the next row belongs to that later
// row, so writing a row on its own stops before it and never changes the next field's text.
[[nodiscard]] constexpr std::int16_t OwnedLastIndex(std::size_t row) {
    const FieldSpec &fieldSpec = FieldTable.at(row);
    if (row + 1 == FieldTable.size())
        return fieldSpec.lastIndex;
    const std::int32_t nextFirst = FieldTable.at(row + 1).firstPosition;
    if (fieldSpec.lastPosition() < nextFirst)
        return fieldSpec.lastIndex;
    return static_cast<std::int16_t>(nextFirst - 1 - fieldSpec.firstPosition);
}

} // namespace romtext

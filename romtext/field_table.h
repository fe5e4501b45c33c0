#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The text fields the editor knows, at fixed absolute positions of every ROM image. The
// numbers are the game's own and are used as they stand: some fields share their last bytes
// with the next field, and some cover more bytes than their box can show.

namespace romtext {

// One field. Positions are 1-based: the byte at position P lies at file offset P - 1.
struct FieldSpec {
    std::int32_t firstPosition; // position of the field's first byte
    std::int16_t lastIndex;     // index of the field's last byte, counted from 0

    [[nodiscard]] constexpr int byteCount() const { return lastIndex + 1; }
    [[nodiscard]] constexpr std::int32_t lastPosition() const { return firstPosition + lastIndex; }
};

inline constexpr std::size_t FieldCount = 35;

// The rows in the order they are read and written; the box that shows each is in box_table.h.
// Built from exactly the rows listed, so that a row too few or too many fails the checks below
// instead of standing as a row of zeros.
inline constexpr auto FieldTable = std::to_array<FieldSpec>({
    {311905, 13}, {311925, 11}, {311936, 5},  {311943, 5},  {311950, 5},  {311957, 9},
    {311966, 4},  {311971, 5},  {311978, 8},  {311985, 14}, {311999, 32}, {312031, 1},
    {312034, 2},  {312038, 24}, {312063, 27}, {312091, 5},  {312098, 5},  {312105, 36},
    {312142, 11}, {312155, 10}, {312167, 17}, {312185, 13}, {312199, 13}, {312213, 39},
    {312253, 39}, {312293, 39}, {312333, 39}, {312373, 39}, {312413, 39}, {312453, 39},
    {312493, 18}, {312507, 19}, {312521, 12}, {312534, 2},  {312538, 3},
});

static_assert(FieldTable.size() == FieldCount, "FieldTable must hold FieldCount rows");
static_assert(
    [] {
        for (std::size_t row = 0; row < FieldTable.size(); ++row) {
            const FieldSpec &field = FieldTable.at(row);
            if (field.firstPosition < 1 || field.lastIndex < 0)
                return false;
            if (row > 0 && field.firstPosition <= FieldTable.at(row - 1).firstPosition)
                return false;
        }
        return true;
    }(),
    "FieldTable: every row needs a position of 1 or more, a last index of 0 or more, and a first "
    "position past the row before it's");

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

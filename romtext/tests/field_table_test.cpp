/*
 * Holds the field and box tables to one literal list, then checks the rules that tie rows
 * together: ascending positions, which neighbours overlap, and how much of a field its box can
 * fill. The tables are indexed from 0, but messages and the known sets number rows from 1, so "row
 * 2" is index 1. Overlaps and short boxes are compared as whole sets, so a new one fails just as a
 * lost one does.
 */
#include "romtext/box_table.h"
#include "romtext/field_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using romtext::BoxTable;
using romtext::FieldTable;
using romtext::Frame;
using romtext::OwnedLastIndex;

// Every row as the game's documentation lists it: first position, bytes covered, and its box's
// limit and frame. This is the one literal copy of the two tables; the other tests check
// properties.
struct ListedRow {
    std::int32_t firstPosition;
    // Counts the bytes shared with the next row too: row 2 has 12, from 311925 to 311936, though
    // row 3 starts at 311936.
    int bytes;
    int limit;
    Frame frame;
};

constexpr Frame T = Frame::Top;
constexpr Frame S = Frame::Setup;
constexpr Frame C = Frame::Configuration;
constexpr Frame B = Frame::Bottom;

constexpr std::array<ListedRow, 35> Listed{{
    {311905, 14, 14, T}, {311925, 12, 11, T}, {311936, 6, 6, S},   {311943, 6, 6, S},
    {311950, 6, 6, S},   {311957, 10, 8, T},  {311966, 5, 4, T},   {311971, 6, 6, T},
    {311978, 9, 6, T},   {311985, 15, 14, T}, {311999, 33, 32, T}, {312031, 2, 2, T},
    {312034, 3, 3, T},   {312038, 25, 25, S}, {312063, 28, 28, S}, {312091, 6, 6, S},
    {312098, 6, 6, S},   {312105, 37, 37, S}, {312142, 12, 12, S}, {312155, 11, 11, S},
    {312167, 18, 17, S}, {312185, 14, 13, S}, {312199, 14, 13, S}, {312213, 40, 27, C},
    {312253, 40, 27, C}, {312293, 40, 27, C}, {312333, 40, 27, C}, {312373, 40, 27, C},
    {312413, 40, 27, C}, {312453, 40, 28, C}, {312493, 19, 14, B}, {312507, 20, 14, B},
    {312521, 13, 13, B}, {312534, 3, 3, B},   {312538, 4, 4, B},
}};

TEST(FieldTable, EveryRowAndItsBoxAreAsListed) {
    // Stops the test on a mismatch, because the loop uses FieldTable's size to index the list.
    ASSERT_EQ(FieldTable.size(), Listed.size());
    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        EXPECT_EQ(FieldTable[row].firstPosition, Listed[row].firstPosition) << "row " << row + 1;
        EXPECT_EQ(FieldTable[row].byteCount(), Listed[row].bytes) << "row " << row + 1;
        EXPECT_EQ(BoxTable[row].limit, Listed[row].limit) << "row " << row + 1;
        EXPECT_EQ(BoxTable[row].frame, Listed[row].frame) << "row " << row + 1;
    }
}

TEST(FieldTable, FirstPositionsAscend) {
    EXPECT_EQ(FieldTable.front().firstPosition, 311905);
    // Strictly ascending, so no two rows start at the same position. The overlap test below
    // compares only neighbours and relies on this order.
    for (std::size_t row = 1; row < FieldTable.size(); ++row)
        EXPECT_LT(FieldTable[row - 1].firstPosition, FieldTable[row].firstPosition)
            << "row " << row + 1;
}

TEST(FieldTable, OverlapsAreExactlyTheKnownOnes) {
    // Row number of the earlier field, and how many bytes it shares with the next one.
    const std::set<std::pair<int, int>> known{{2, 1},  {6, 1},  {9, 2}, {10, 1},
                                              {11, 1}, {31, 5}, {32, 6}};
    std::set<std::pair<int, int>> found;
    for (std::size_t row = 0; row + 1 < FieldTable.size(); ++row) {
        // For row 31 this is 312511 - 312507 + 1 = 5. Fields that touch give 0, as rows 14 and 15
        // do, and a gap gives a negative number; neither counts as an overlap.
        const int shared = FieldTable[row].lastPosition() - FieldTable[row + 1].firstPosition + 1;
        if (shared > 0)
            found.emplace(static_cast<int>(row) + 1, shared);
    }
    EXPECT_EQ(found, known);
}

TEST(FieldTable, BoxesShorterThanTheirFieldAreTheKnownOnes) {
    const std::set<int> known{2, 6, 7, 9, 10, 11, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    std::set<int> found;
    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        // Row 24 has 40 bytes and a limit of 27, so 13 bytes lie beyond what its box can fill.
        if (FieldTable[row].byteCount() > BoxTable[row].limit)
            found.insert(static_cast<int>(row) + 1);
    }
    EXPECT_EQ(found, known);
}

struct RowCase {
    int number; // the row's number, counted from 1
    std::int32_t firstPosition;
    int byteCount;
    // Written out rather than computed, to catch an error of one in lastPosition(): 311905 + 14 -
    // 1 = 311918.
    std::int32_t lastPosition;
};

void PrintTo(const RowCase &row, std::ostream *out) {
    *out << "row " << row.number;
}

class FieldRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(FieldRow, CoversItsPositions) {
    const auto &fieldSpec = FieldTable.at(static_cast<std::size_t>(GetParam().number - 1));
    EXPECT_EQ(fieldSpec.firstPosition, GetParam().firstPosition);
    EXPECT_EQ(fieldSpec.byteCount(), GetParam().byteCount);
    EXPECT_EQ(fieldSpec.lastPosition(), GetParam().lastPosition);
}

INSTANTIATE_TEST_SUITE_P(Rows, FieldRow,
                         ::testing::Values(RowCase{1, 311905, 14, 311918},
                                           RowCase{2, 311925, 12, 311936},
                                           RowCase{3, 311936, 6, 311941},
                                           RowCase{24, 312213, 40, 312252},
                                           RowCase{35, 312538, 4, 312541}));

TEST(FieldTable, OwnedBytesStopBeforeTheNextField) {
    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        const auto &fieldSpec = FieldTable[row];
        // Row 2 owns up to index 10, which is position 311935, one before row 3.
        const std::int32_t ownedLast = fieldSpec.firstPosition + OwnedLastIndex(row);
        // The last row has no successor to stay clear of, so it owns its whole field.
        if (row + 1 < FieldTable.size()) {
            EXPECT_LT(ownedLast, FieldTable[row + 1].firstPosition) << "row " << row + 1;
        }
        EXPECT_LE(ownedLast, fieldSpec.lastPosition());
        // Each box's text still fits into the bytes the field owns.
        EXPECT_GE(OwnedLastIndex(row) + 1, BoxTable[row].limit) << "row " << row + 1;
    }
    EXPECT_EQ(OwnedLastIndex(1), 10);  // row 2 leaves position 311936 to row 3
    // 312507 + 13 = 312520, just before row 33. The 14 bytes left are exactly the box's limit.
    EXPECT_EQ(OwnedLastIndex(31), 13); // row 32 leaves six bytes to row 33
    EXPECT_EQ(OwnedLastIndex(34), 3);
}

} // namespace

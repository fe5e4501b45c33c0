#include "romtext/field_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using romtext::FieldTable;
using romtext::OwnedLastIndex;

TEST(FieldTable, BindsRowNToBoxN) {
    ASSERT_EQ(FieldTable.size(), 35U);
    for (std::size_t row = 0; row < FieldTable.size(); ++row)
        EXPECT_EQ(FieldTable[row].box, static_cast<int>(row) + 1);
}

TEST(FieldTable, FirstPositionsAscend) {
    EXPECT_EQ(FieldTable.front().firstPosition, 311905);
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
        const int shared = FieldTable[row].lastPosition() - FieldTable[row + 1].firstPosition + 1;
        if (shared > 0)
            found.emplace(FieldTable[row].box, shared);
    }
    EXPECT_EQ(found, known);
}

TEST(FieldTable, BoxesShorterThanTheirFieldAreTheKnownOnes) {
    const std::set<int> known{2, 6, 7, 9, 10, 11, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    std::set<int> found;
    for (const auto &spec : FieldTable) {
        if (spec.byteCount() > spec.limit)
            found.insert(spec.box);
    }
    EXPECT_EQ(found, known);
}

struct RowCase {
    int box;
    std::int32_t firstPosition;
    int byteCount;
    std::int32_t lastPosition;
};

void PrintTo(const RowCase &row, std::ostream *out) {
    *out << "row " << row.box;
}

class FieldRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(FieldRow, CoversItsPositions) {
    const auto &spec = FieldTable.at(static_cast<std::size_t>(GetParam().box - 1));
    EXPECT_EQ(spec.firstPosition, GetParam().firstPosition);
    EXPECT_EQ(spec.byteCount(), GetParam().byteCount);
    EXPECT_EQ(spec.lastPosition(), GetParam().lastPosition);
}

INSTANTIATE_TEST_SUITE_P(Rows, FieldRow,
                         ::testing::Values(RowCase{1, 311905, 14, 311918},
                                           RowCase{2, 311925, 12, 311936},
                                           RowCase{3, 311936, 6, 311941},
                                           RowCase{24, 312213, 40, 312252},
                                           RowCase{35, 312538, 4, 312541}));

TEST(FieldTable, OwnedBytesStopBeforeTheNextField) {
    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        const auto &spec = FieldTable[row];
        const std::int32_t ownedLast = spec.firstPosition + OwnedLastIndex(row);
        if (row + 1 < FieldTable.size()) {
            EXPECT_LT(ownedLast, FieldTable[row + 1].firstPosition) << "row " << row + 1;
        }
        EXPECT_LE(ownedLast, spec.lastPosition());
        // Each box's text still fits into the bytes the field owns.
        EXPECT_GE(OwnedLastIndex(row) + 1, spec.limit) << "row " << row + 1;
    }
    EXPECT_EQ(OwnedLastIndex(1), 10);  // row 2 leaves position 311936 to row 3
    EXPECT_EQ(OwnedLastIndex(31), 13); // row 32 leaves six bytes to row 33
    EXPECT_EQ(OwnedLastIndex(34), 3);
}

} // namespace

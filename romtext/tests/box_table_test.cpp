#include "romtext/box_table.h"

#include <gtest/gtest.h>

namespace {

using namespace romtext;

TEST(BoxTable, RowNIsShownByBoxN) {
    for (std::size_t row = 0; row < FieldCount; ++row) {
        EXPECT_EQ(BoxNumber(row), static_cast<int>(row) + 1);
        EXPECT_EQ(RowOfBox(BoxNumber(row)), row);
    }
    for (const int number : {0, -1, 36})
        EXPECT_EQ(RowOfBox(number), std::nullopt) << number;
}

TEST(BoxTable, FieldNamesSayWhereTheBoxStands) {
    EXPECT_EQ(FieldName(0), "field 1, in the top row");
    EXPECT_EQ(FieldName(13), "field 14, in the Setup frame");
    EXPECT_EQ(FieldName(23), "field 24, in the Configuration frame");
    EXPECT_EQ(FieldName(32), "field 33, in the bottom row");
    EXPECT_EQ(FrameName(Frame::Top), "top");
    EXPECT_EQ(FrameName(Frame::Setup), "Setup");
    EXPECT_EQ(FrameName(Frame::Configuration), "Configuration");
    EXPECT_EQ(FrameName(Frame::Bottom), "bottom");
}

} // namespace

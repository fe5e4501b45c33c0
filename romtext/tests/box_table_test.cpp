/*
 * Checks that box numbers, counted from 1, and rows, counted from 0, convert both ways, and pins
 * the exact frame names.
 */
#include "romtext/box_table.h"

#include <gtest/gtest.h>

namespace {

using namespace romtext;

TEST(BoxTable, RowNIsShownByBoxN) {
    for (std::size_t row = 0; row < FieldCount; ++row) {
        EXPECT_EQ(BoxNumber(row), static_cast<int>(row) + 1);
        EXPECT_EQ(RowOfBox(BoxNumber(row)), row);
    }
    // Just outside both ends: 0 and -1 lie below box 1, FieldCount + 1 above the last.
    for (const int number : {0, -1, static_cast<int>(FieldCount) + 1})
        EXPECT_EQ(RowOfBox(number), std::nullopt) << number;
}

TEST(BoxTable, FramesHaveTheShortNamesFieldListsGive) {
    EXPECT_EQ(FrameName(Frame::Top), "top");
    EXPECT_EQ(FrameName(Frame::Setup), "Setup");
    EXPECT_EQ(FrameName(Frame::Configuration), "Configuration");
    EXPECT_EQ(FrameName(Frame::Bottom), "bottom");
}

} // namespace

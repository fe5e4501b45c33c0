#pragma once

#include "romtext/field_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The editor's boxes, one a row of the field table: box N shows row N. What each holds and where
// it stands is the same for the window and for the command-line tool, so it is kept here, beside
// the fields, rather than in either of them.

namespace romtext {

// The part of the main window a box stands in.
enum class Frame { Top, Setup, Configuration, Bottom };

// One row's box.
struct BoxSpec {
    int limit;   // the most characters the box holds
    Frame frame; // where the box stands
};

// The boxes by table row, built from exactly the boxes listed (see FieldTable).
inline constexpr auto BoxTable = std::to_array<BoxSpec>({
    {14, Frame::Top},
    {11, Frame::Top},
    {6, Frame::Setup},
    {6, Frame::Setup},
    {6, Frame::Setup},
    {8, Frame::Top},
    {4, Frame::Top},
    {6, Frame::Top},
    {6, Frame::Top},
    {14, Frame::Top},
    {32, Frame::Top},
    {2, Frame::Top},
    {3, Frame::Top},
    {25, Frame::Setup},
    {28, Frame::Setup},
    {6, Frame::Setup},
    {6, Frame::Setup},
    {37, Frame::Setup},
    {12, Frame::Setup},
    {11, Frame::Setup},
    {17, Frame::Setup},
    {13, Frame::Setup},
    {13, Frame::Setup},
    {27, Frame::Configuration},
    {27, Frame::Configuration},
    {27, Frame::Configuration},
    {27, Frame::Configuration},
    {27, Frame::Configuration},
    {27, Frame::Configuration},
    {28, Frame::Configuration},
    {14, Frame::Bottom},
    {14, Frame::Bottom},
    {13, Frame::Bottom},
    {3, Frame::Bottom},
    {4, Frame::Bottom},
});

static_assert(BoxTable.size() == FieldCount, "BoxTable must hold one box for each FieldTable row");
static_assert(std::ranges::all_of(BoxTable, [](const BoxSpec &box) { return box.limit > 0; }),
              "BoxTable: every box's limit must be above 0");

// The number of the box that shows a row (0-based): Text<number> in the window.
[[nodiscard]] constexpr int BoxNumber(std::size_t row) {
    return static_cast<int>(row) + 1;
}

// The row box Text<number> shows; nothing for a number that names no box.
[[nodiscard]] constexpr std::optional<std::size_t> RowOfBox(int number) {
    if (number < 1 || number > static_cast<int>(FieldCount))
        return std::nullopt;
    return static_cast<std::size_t>(number - 1);
}

// The frame's short name, as data files give it: "top", "Setup", "Configuration" or "bottom".
[[nodiscard]] std::string_view FrameName(Frame frame);

} // namespace romtext

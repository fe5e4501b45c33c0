#include "romtext/box_table.h"

namespace romtext {

namespace {

struct FrameNames {
    Frame frame;
    std::string_view name;  // the short name
    std::string_view place; // where a message says the box stands
};

constexpr std::array<FrameNames, 4> Frames{{
    {Frame::Top, "top", "in the top row"},
    {Frame::Setup, "Setup", "in the Setup frame"},
    {Frame::Configuration, "Configuration", "in the Configuration frame"},
    {Frame::Bottom, "bottom", "in the bottom row"},
}};

const FrameNames &namesOf(Frame frame) {
    for (const FrameNames &names : Frames) {
        if (names.frame == frame)
            return names;
    }
    return Frames.front();
}

} // namespace

std::string_view FrameName(Frame frame) {
    return namesOf(frame).name;
}

std::string FieldName(std::size_t row) {
    return "field " + std::to_string(BoxNumber(row)) + ", " +
           std::string(namesOf(BoxTable.at(row).frame).place);
}

} // namespace romtext

/*
 * Maps each frame to a fixed name, and a value outside the enumeration to an empty view.
 */
#include "romtext/box_table.h"

namespace romtext {

std::string_view FrameName(Frame frame) {
    switch (frame) {
    case Frame::Top:
        return "top";
    case Frame::Setup:
        return "Setup";
    case Frame::Configuration:
        return "Configuration";
    case Frame::Bottom:
        return "bottom";
    }
    return {};
}

} // namespace romtext

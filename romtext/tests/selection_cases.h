#pragma once

#include <array>
#include <string>

// What every text box the field writer reads must select, whatever it is built on: the plain
// string box here and the window's line-edit adapter run this same table.

namespace romtext::testing {

struct SelectionCase {
    const char *name;
    std::string text; // UTF-8
    int start;
    int length;
    std::string selected;
};

inline const std::array<SelectionCase, 10> &selectionCases() {
    static const std::array<SelectionCase, 10> cases{{
        {"first character", "Ab", 0, 1, "A"},
        {"last character", "Ab", 1, 1, "b"},
        {"start at the end", "Ab", 2, 1, ""},
        {"start past the end", "Ab", 9, 1, ""},
        {"empty text", "", 0, 1, ""},
        {"length past the end", "Ab", 0, 5, "Ab"},
        {"negative length", "Ab", 1, -1, ""},
        {"two-byte character", "a\xC3\xA9z", 1, 1, "\xC3\xA9"},
        {"after a four-byte character", "\xF0\x9F\x98\x80!", 1, 1, "!"},
        {"four-byte character", "\xF0\x9F\x98\x80!", 0, 1, "\xF0\x9F\x98\x80"},
    }};
    return cases;
}

} // namespace romtext::testing

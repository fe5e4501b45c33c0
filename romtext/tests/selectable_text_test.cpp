#include "romtext/selectable_text.h"

#include <gtest/gtest.h>

namespace {

using romtext::StringTextBox;

struct SelectionCase {
    std::string text;
    int start;
    int length;
    std::string selected;
};

void PrintTo(const SelectionCase &selection, std::ostream *out) {
    *out << '"' << selection.text << "\" from " << selection.start << " for " << selection.length;
}

class StringTextBoxSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(StringTextBoxSelection, SelectsWholeCharacters) {
    StringTextBox box(GetParam().text);
    box.setSelectionStart(GetParam().start);
    box.setSelectionLength(GetParam().length);
    EXPECT_EQ(box.selectedText(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringTextBoxSelection,
    ::testing::Values(SelectionCase{"Ab", 0, 1, "A"}, SelectionCase{"Ab", 1, 1, "b"},
                      SelectionCase{"Ab", 2, 1, ""}, SelectionCase{"Ab", 9, 1, ""},
                      SelectionCase{"", 0, 1, ""}, SelectionCase{"Ab", 0, 5, "Ab"},
                      SelectionCase{"a\xC3\xA9z", 1, 1, "\xC3\xA9"}, // a two-byte character
                      SelectionCase{"\xF0\x9F\x98\x80!", 1, 1, "!"}, // a four-byte one
                      SelectionCase{"\xC3(", 0, 1, "\xC3"}));        // a broken sequence

} // namespace

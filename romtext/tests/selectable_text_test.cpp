/*
 * Runs the shared selection table against StringTextBox, setting text, start and length and
 * reading the selection back, then adds one case of malformed UTF-8.
 */
#include "romtext/selectable_text.h"
#include "romtext/tests/selection_cases.h"

#include <gtest/gtest.h>

namespace romtext::testing {

// Names the case in test output; beside the case's type, where the test framework looks.
void PrintTo(const SelectionCase &selection, std::ostream *out) {
    *out << selection.name;
}

} // namespace romtext::testing

namespace {

using romtext::StringTextBox;
using romtext::testing::SelectionCase;

class StringTextBoxSelection : public ::testing::TestWithParam<SelectionCase> {};

// Start and length count characters, not bytes: in "a\xC3\xA9z", start 1 and length 1 select both
// bytes of the middle character.
TEST_P(StringTextBoxSelection, SelectsWholeCharacters) {
    StringTextBox box(GetParam().text);
    box.setSelectionStart(GetParam().start);
    box.setSelectionLength(GetParam().length);
    EXPECT_EQ(box.selectedText(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringTextBoxSelection,
                         ::testing::ValuesIn(romtext::testing::selectionCases()));

TEST(StringTextBox, CountsAByteThatStartsNoSequenceAsACharacter) {
    // 0xC3 announces a two-byte sequence, but "(" cannot continue one, so the lone byte counts as
    // one character and "(" as the next.
    StringTextBox box("\xC3(");
    box.setSelectionStart(0);
    box.setSelectionLength(1);
    EXPECT_EQ(box.selectedText(), "\xC3");
    EXPECT_EQ(box.text(), "\xC3(");
}

} // namespace

/*
 * Checks that a field error's message is built from the row and system text it still holds, and
 * stays a sentence without them.
 */
#include "romtext/field_error.h"

#include <gtest/gtest.h>

namespace {

using romtext::FieldError;

TEST(FieldError, MessageNamesTheRowWhenItIsKnown) {
    FieldError error{"/roms/game.smc", 312521, "cannot write the field", "Input/output error", 32};
    EXPECT_EQ(error.message(),
              "Field 33, in the bottom row: cannot write the field: Input/output error.");
    error.row.reset();
    error.systemText.clear();
    EXPECT_EQ(error.message(), "Cannot write the field.");
}

} // namespace

#pragma once

#include "romtext/field_error.h"

#include <QString>

#include <cstddef>

// The main window's words for what the core reports: where a field stands, and what went wrong
// with a field or with the whole image, each a whole sentence.

namespace windows {

// How the window names a row's field so that the user finds its box, which has no label:
// "field 33, in the bottom row", "field 14, in the Setup frame"; fieldPlaceCapitalized starts a
// sentence with it ("Field 33, in the bottom row").
[[nodiscard]] QString fieldPlace(std::size_t row);
[[nodiscard]] QString fieldPlaceCapitalized(std::size_t row);

// What went wrong, as one or two sentences that do not name the file (the window's message
// names it once, first): "Field 33, in the bottom row, cannot be written: Input/output error. Its
// old bytes are back in place."
[[nodiscard]] QString describe(const romtext::FieldError &error);

} // namespace windows

#pragma once

#include "cli/field_rows.h"
#include "cli/import.h"

#include <string>
#include <vector>

// What the commands print, as text: the field table of show, the differences of diff and the
// changed rows of import. One line a row, each ending in a newline.

namespace cli {

// A row whose text changes: box 3: "HELLO" -> "HALLO".
[[nodiscard]] std::string ChangeLine(const Change &change);

// A row an import left alone whose text changed because its last bytes belong to the next box,
// which it wrote: box 3: "AB" -> "ABC" (its last bytes belong to box 4, which was written).
[[nodiscard]] std::string ShiftedLine(const Change &change);

// The rows of the given boxes (every box when none is given) as an aligned table with a header
// line, a column each of Columns(), texts in double quotes (no character of the code is one).
// Boxes must be numbers of boxes that exist.
[[nodiscard]] std::string FieldTableText(const FieldRows &rows, const std::vector<int> &boxes);

// The rows whose own bytes differ between two images (a byte shared with the next row is that
// row's), as ChangeLine words them; where the texts are the same the bytes it owns show the
// difference: box 12: "AB", bytes 7100 -> 71FF.
[[nodiscard]] std::string DifferenceText(const FieldRows &before, const FieldRows &after);

} // namespace cli

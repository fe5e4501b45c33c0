#pragma once

#include "romtext/ascii_control.h"
#include "romtext/field_table.h"

#include <array>
#include <bitset>
#include <expected>
#include <string>
#include <vector>

// The editor's two commands over the whole field table, free of any window: load every field, and
// write back the edited ones. The window, the command-line tool, the fuzz targets and the
// benchmark all run these same two.

namespace romtext {

using FieldTexts = std::array<std::string, FieldCount>;
using FieldBoxes = std::array<SelectableText *, FieldCount>;
using RowSet = std::bitset<FieldCount>;

// The decoded text of every row, in table order. All or nothing: the first row that fails ends
// the load and its error, which names that row, is the result, so a caller never shows one
// file's text mixed with another's.
[[nodiscard]] std::expected<FieldTexts, FieldError> ReadAllFields(const ASCIIControl &control);

// A row's text as the file now holds it.
struct RowText {
    std::size_t row;
    std::string text;
};

// What a write of the edited rows did.
struct WriteReport {
    RowSet written; // the edited rows whose new bytes are in the file
    // Unedited rows that read differently now, each with its new text: a row whose last bytes
    // belong to the written row after it, and which shows them because a byte before them is one
    // the code lacks and drops out on reading.
    std::vector<RowText> changed;
};

// A write that failed part-way: why, and what was done before.
struct WriteFailure {
    FieldError error; // names the row whose bytes failed
    WriteReport done;
};

// Writes each edited row from its box, in table order, over the bytes the row owns (a byte shared
// with the next row belongs to that row and is left alone), so untouched fields stay
// byte-identical. Before the first byte it checks that the image opens for writing, is a regular
// file and holds every edited row, so such a failure writes nothing and names the first edited
// row the file cannot take. A row that fails ends the command: rows before it keep their new
// bytes, rows after it their old ones, and the failing row is put back as far as the file allows
// (see ASCIIControl::WriteField). With no row edited it writes nothing but still fails, as above
// and naming no row, when no usable image is open.
[[nodiscard]] std::expected<WriteReport, WriteFailure>
WriteEditedFields(const ASCIIControl &control, const FieldBoxes &boxes, const RowSet &edited);

} // namespace romtext

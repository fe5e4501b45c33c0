#pragma once

#include "ascii_control.h"
#include "field_table.h"

#include <array>
#include <bitset>
#include <expected>
#include <optional>
#include <string>

// The editor's two commands over the whole field table, free of any window: load every field, and
// write back the edited ones.

namespace romtext {

using FieldTexts = std::array<std::string, FieldCount>;
using FieldBoxes = std::array<SelectableText *, FieldCount>;
using EditedRows = std::bitset<FieldCount>;

// The decoded text of every row, in table order. All or nothing: the first row that fails ends
// the load and its error is the result, so a caller never shows one file's text mixed with
// another's.
[[nodiscard]] std::expected<FieldTexts, FieldError> ReadAllFields(const ASCIIControl &control);

// Writes each edited row from its box, in table order, over the bytes the row owns (a byte shared
// with the next row belongs to that row and is left alone), so untouched fields stay
// byte-identical. Before the first byte it checks that the image opens for writing, is a regular
// file and holds every edited row, so such a failure writes nothing. A row that fails ends the
// command: rows before it keep their new bytes, rows after it their old ones, and the failing
// row is put back as far as the file allows (see ASCIIControl::WriteField). With no row edited
// it writes nothing but still fails, as above, when no usable image is open.
[[nodiscard]] std::expected<void, FieldError>
WriteEditedFields(const ASCIIControl &control, const FieldBoxes &boxes, const EditedRows &edited);

// The 0-based row whose field starts at firstPosition, if any: turns an error's position back
// into the box it belongs to.
[[nodiscard]] std::optional<std::size_t> RowAt(std::int32_t firstPosition);

} // namespace romtext

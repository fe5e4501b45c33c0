#pragma once

#include "romtext/edit_session.h"
#include "romtext/field_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The 35 fields as the tool hands them out: each row's raw bytes and the text its box shows, and
// the columns every format, the table and the messages describe a row by.

namespace cli {

// One field of an image.
struct FieldRow {
    std::size_t row = 0; // the table row, 0-based
    std::vector<std::uint8_t>
        bytes;        // every byte of the field, a byte shared with the next included
    std::string text; // the text the field's box shows
};

using FieldRows = std::array<FieldRow, romtext::FieldCount>;

// Every field of the image a session has loaded, in table order.
[[nodiscard]] FieldRows RowsOf(const romtext::EditSession &session);

// The bytes of a row's field that the row owns: all but those it shares with the next row, which
// are that row's; fewer where bytes holds fewer.
[[nodiscard]] std::span<const std::uint8_t> OwnedPart(std::size_t row,
                                                      std::span<const std::uint8_t> bytes);

// Bytes as upper-case hex digits, two a byte, nothing between them.
[[nodiscard]] std::string Hex(std::span<const std::uint8_t> bytes);

// What a column holds for a row: a number or a text.
using Cell = std::variant<std::int64_t, std::string>;

// What a column is to a format that carries some columns in places of their own (the PO entry's
// context and source text) and the rest as details.
enum class ColumnRole { Box, Text, Detail };

// One column of the export, named as the CSV header and the JSON keys name it.
struct Column {
    std::string_view name;
    ColumnRole role;
    Cell (*cell)(const FieldRow &row);
};

// The export's columns in their order: box, position, bytes, limit, frame, text, hex.
[[nodiscard]] std::span<const Column> Columns();

// The name of the column that plays the role; there is one for Box and one for Text.
[[nodiscard]] std::string_view ColumnName(ColumnRole role);

// A cell as plain text: a number in decimal, a text as it is.
[[nodiscard]] std::string CellText(const Cell &cell);

} // namespace cli

/*
 * Turns the fields of a loaded session into records, and each record into named cells. RowsOf
 * copies bytes and saved text out of the session; the cells in ExportColumns are then computed
 * from the record or, by its row index, from the romtext tables. Columns and ColumnName both read
 * that one table, which fixes names, roles and order.
 */
#include "cli/field_rows.h"

#include "romtext/box_table.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

constexpr std::array<Column, 7> ExportColumns{{
    {"box", ColumnRole::Box,
     [](const FieldRow &row) { return Cell{std::int64_t{romtext::BoxNumber(row.row)}}; }},
    {"position", ColumnRole::Detail,
     [](const FieldRow &row) {
         return Cell{std::int64_t{romtext::FieldTable.at(row.row).firstPosition}};
     }},
    {"bytes", ColumnRole::Detail,
     [](const FieldRow &row) {
         // The count comes from the field table, not from the size of row.bytes.
         return Cell{std::int64_t{romtext::FieldTable.at(row.row).byteCount()}};
     }},
    {"limit", ColumnRole::Detail,
     [](const FieldRow &row) { return Cell{std::int64_t{romtext::BoxTable.at(row.row).limit}}; }},
    {"frame", ColumnRole::Detail,
     [](const FieldRow &row) {
         return Cell{std::string(romtext::FrameName(romtext::BoxTable.at(row.row).frame))};
     }},
    {"text", ColumnRole::Text, [](const FieldRow &row) { return Cell{row.text}; }},
    {"hex", ColumnRole::Detail, [](const FieldRow &row) { return Cell{Hex(row.bytes)}; }},
}};

} // namespace

FieldRows RowsOf(const romtext::EditSession &session) {
    FieldRows rows;
    for (std::size_t row = 0; row < romtext::FieldCount; ++row)
        rows.at(row) = FieldRow{row, session.bytes(row), session.savedText(row)};
    return rows;
}

std::span<const std::uint8_t> OwnedPart(std::size_t row, std::span<const std::uint8_t> bytes) {
    // The last owned index is 0-based, hence the + 1: index 4 means 5 bytes, but 3 given bytes
    // yield 3, as first must not be asked for more than there are.
    return bytes.first(
        std::min(bytes.size(), static_cast<std::size_t>(romtext::OwnedLastIndex(row)) + 1));
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        hex += Digits[byte >> 4U];
        hex += Digits[byte & 0x0FU];
    }
    return hex;
}

std::span<const Column> Columns() {
    return ExportColumns;
}

std::string_view ColumnName(ColumnRole role) {
    const auto *found = std::ranges::find(ExportColumns, role, &Column::role);
    // The first match wins, so Detail, which several columns have, gives "position".
    return found == ExportColumns.end() ? std::string_view() : found->name;
}

std::string CellText(const Cell &cell) {
    if (const auto *value = std::get_if<std::int64_t>(&cell))
        return std::to_string(*value);
    return std::get<std::string>(cell);
}

} // namespace cli

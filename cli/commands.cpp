/*
 * Builds report text as strings and leaves the printing to the caller. Rows are counted from zero
 * inside and turned into box numbers only as a line is worded. The table takes two passes, since
 * no cell can be padded before the widest in its column is known; the comparison takes one,
 * walking both images row by row.
 */
#include "cli/commands.h"

#include "romtext/box_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cli {

namespace {

std::string quoted(const std::string &text) {
    return '"' + text + '"';
}

std::string boxLabel(std::size_t row) {
    return "box " + std::to_string(romtext::BoxNumber(row)) + ": ";
}

} // namespace

std::string ChangeLine(const Change &change) {
    return boxLabel(change.row) + quoted(change.before) + " -> " + quoted(change.after) + "\n";
}

// The row must have one after it, since the note names the next row's box.
std::string ShiftedLine(const Change &change) {
    return boxLabel(change.row) + quoted(change.before) + " -> " + quoted(change.after) +
           " (its last bytes belong to box " + std::to_string(romtext::BoxNumber(change.row + 1)) +
           ", which was written)\n";
}

std::string FieldTableText(const FieldRows &rows, const std::vector<int> &boxes) {
    const auto columns = Columns();
    // The table's cells by line, the header first; numbers stand right-aligned.
    std::vector<std::vector<std::string>> lines(1);
    std::vector<std::size_t> widths;
    std::vector<bool> numbers;
    for (const Column &column : columns) {
        lines.front().emplace_back(column.name);
        widths.push_back(column.name.size());
        // The first row's cell decides the alignment of its whole column, even when boxes leaves
        // that row out.
        numbers.push_back(std::holds_alternative<std::int64_t>(column.cell(rows.front())));
    }
    for (const FieldRow &row : rows) {
        if (!boxes.empty() && std::ranges::find(boxes, romtext::BoxNumber(row.row)) == boxes.end())
            continue;
        std::vector<std::string> &cells = lines.emplace_back();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string cell = CellText(columns[i].cell(row));
            cells.push_back(columns[i].role == ColumnRole::Text ? quoted(cell) : cell);
            // Measured after quoting, so the text AB counts as four characters wide.
            widths[i] = std::max(widths[i], cells.back().size());
        }
    }
    std::string table;
    for (const std::vector<std::string> &cells : lines) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Cannot wrap below zero: each width is the largest size seen in its column, header
            // included.
            const std::string padding(widths[i] - cells[i].size(), ' ');
            line += i == 0 ? "" : "  ";
            line += numbers[i] ? padding + cells[i] : cells[i] + padding;
        }
        // Drops the padding of a left-aligned last column; spaces inside a quoted text stay, as
        // the closing quote ends the line.
        while (line.ends_with(' '))
            line.pop_back();
        table += line + "\n";
    }
    return table;
}

std::string DifferenceText(const FieldRows &before, const FieldRows &after) {
    std::string text;
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const FieldRow &old = before.at(row);
        const FieldRow &now = after.at(row);
        // A byte shared with the next row is that row's, and a difference in it is listed there.
        const std::span<const std::uint8_t> oldBytes = OwnedPart(row, old.bytes);
        const std::span<const std::uint8_t> newBytes = OwnedPart(row, now.bytes);
        // Bytes decide, not texts: a text that changed only through a shared byte is passed over
        // here.
        if (std::ranges::equal(oldBytes, newBytes))
            continue;
        if (old.text != now.text) {
            text += ChangeLine(Change{row, old.text, now.text});
        } else {
            // Different bytes can read as the same text, and ChangeLine would then show two equal
            // strings.
            text += boxLabel(row) + quoted(old.text) + ", bytes " + Hex(oldBytes) + " -> " +
                    Hex(newBytes) + "\n";
        }
    }
    return text;
}

} // namespace cli

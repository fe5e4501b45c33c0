#include "romtext/field_commands.h"

#include <optional>

namespace romtext {

namespace {

[[nodiscard]] FieldError inRow(FieldError error, std::size_t row) {
    error.row = row;
    return error;
}

// The last position of the bytes a row owns.
[[nodiscard]] std::int32_t ownedLastPosition(std::size_t row) {
    return FieldTable.at(row).firstPosition + OwnedLastIndex(row);
}

[[nodiscard]] bool sharesBytesWithTheNext(std::size_t row) {
    return OwnedLastIndex(row) != FieldTable.at(row).lastIndex;
}

[[nodiscard]] std::expected<std::string, FieldError> readRow(const ASCIIControl &control,
                                                             std::size_t row) {
    auto text = control.ReadField(FieldTable.at(row).firstPosition, FieldTable.at(row).lastIndex);
    if (!text)
        return std::unexpected(inRow(std::move(text.error()), row));
    return text;
}

// Checks, writing nothing, that the image takes every edited row; the error names the first
// edited row it cannot take, or no row when nothing is edited.
[[nodiscard]] std::expected<void, FieldError> checkBeforeWriting(const ASCIIControl &control,
                                                                 const RowSet &edited) {
    // With nothing edited the check still runs over the whole table, so that Apply on a missing
    // or changed file says so instead of reporting nothing.
    if (edited.none())
        return control.CheckRom(Access::Write, FieldTable.front().firstPosition,
                                FieldTable.back().lastPosition());
    std::size_t first = 0;
    while (!edited[first])
        ++first;
    std::size_t last = FieldCount - 1;
    while (!edited[last])
        --last;
    auto whole =
        control.CheckRom(Access::Write, FieldTable[first].firstPosition, ownedLastPosition(last));
    if (whole)
        return whole;
    // One check over the whole span keeps Apply to one extra open; only when it fails are the
    // rows checked one by one, to name the row whose bytes the file cannot take.
    for (std::size_t row = first; row <= last; ++row) {
        if (!edited[row])
            continue;
        if (auto alone = control.CheckRom(Access::Write, FieldTable[row].firstPosition,
                                          ownedLastPosition(row));
            !alone)
            return std::unexpected(inRow(std::move(alone.error()), row));
    }
    return std::unexpected(inRow(std::move(whole.error()), first));
}

// Adds the row to the report when it reads differently from old, its text before the write; a
// row with no old text was not read, as no written row shares its bytes. The write it follows
// has succeeded, so a failing read only leaves the row's box as it was.
void reportIfChanged(const ASCIIControl &control, std::size_t row,
                     const std::optional<std::string> &old, WriteReport &report) {
    if (!old)
        return;
    if (auto now = readRow(control, row); now && *now != *old)
        report.changed.push_back({row, std::move(*now)});
}

} // namespace

std::expected<FieldTexts, FieldError> ReadAllFields(const ASCIIControl &control) {
    FieldTexts texts;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        auto text = readRow(control, row);
        if (!text)
            return std::unexpected(std::move(text.error()));
        texts[row] = std::move(*text);
    }
    return texts;
}

std::expected<WriteReport, WriteFailure>
WriteEditedFields(const ASCIIControl &control, const FieldBoxes &boxes, const RowSet &edited) {
    WriteReport report;
    if (auto checked = checkBeforeWriting(control, edited); !checked)
        return std::unexpected(WriteFailure{std::move(checked.error()), std::move(report)});

    // An unedited row sharing bytes with an edited row after it: its text as it is now, to tell
    // whether writing that row changed it.
    std::array<std::optional<std::string>, FieldCount> before;
    for (std::size_t row = 0; row + 1 < FieldCount; ++row) {
        if (edited[row + 1] && !edited[row] && sharesBytesWithTheNext(row)) {
            auto text = readRow(control, row);
            if (!text)
                return std::unexpected(WriteFailure{std::move(text.error()), std::move(report)});
            before.at(row) = std::move(*text);
        }
    }

    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (!edited[row])
            continue;
        if (auto written =
                control.WriteField(FieldTable[row].firstPosition, OwnedLastIndex(row), *boxes[row]);
            !written)
            return std::unexpected(
                WriteFailure{inRow(std::move(written.error()), row), std::move(report)});
        report.written.set(row);
        if (row > 0)
            reportIfChanged(control, row - 1, before.at(row - 1), report);
    }
    return report;
}

} // namespace romtext

#include "field_commands.h"

namespace romtext {

std::expected<FieldTexts, FieldError> ReadAllFields(const ASCIIControl &control) {
    FieldTexts texts;
    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        auto text = control.ReadField(FieldTable[row].firstPosition, FieldTable[row].lastIndex);
        if (!text)
            return std::unexpected(std::move(text.error()));
        texts[row] = std::move(*text);
    }
    return texts;
}

std::expected<void, FieldError>
WriteEditedFields(const ASCIIControl &control, const FieldBoxes &boxes, const EditedRows &edited) {
    // With nothing edited the check still runs over the whole table, so that Apply on a missing
    // or changed file says so instead of reporting nothing.
    std::int32_t firstPosition = FieldTable.front().firstPosition;
    std::int32_t lastPosition = FieldTable.back().lastPosition();
    if (edited.any()) {
        std::size_t first = 0;
        while (!edited[first])
            ++first;
        std::size_t last = FieldTable.size() - 1;
        while (!edited[last])
            --last;
        firstPosition = FieldTable[first].firstPosition;
        lastPosition = FieldTable[last].firstPosition + OwnedLastIndex(last);
    }
    if (auto checked = control.CheckRom(Access::Write, firstPosition, lastPosition); !checked)
        return checked;

    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        if (!edited[row])
            continue;
        if (auto written =
                control.WriteField(FieldTable[row].firstPosition, OwnedLastIndex(row), *boxes[row]);
            !written)
            return written;
    }
    return {};
}

std::optional<std::size_t> RowAt(std::int32_t firstPosition) {
    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        if (FieldTable[row].firstPosition == firstPosition)
            return row;
    }
    return std::nullopt;
}

} // namespace romtext

/*
 * Keeps two texts for each row, the current one and the one last loaded or written; a row is
 * edited while they differ. Load fills both from the image, with the raw bytes and identity. Apply
 * and SaveAs wrap the current texts in boxes for the field writers and, on success, call
 * learnWritten, which relies on the writers having refreshed the known bytes.
 */
#include "romtext/edit_session.h"

#include "romtext/box_table.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace romtext {

namespace {} // namespace

std::string ShownText(std::size_t row, std::span<const std::uint8_t> bytes) {
    // Decoding comes before the cut, so bytes that add nothing use up none of the limit: at limit
    // 2, 0x71 0x01 0x72 0x73 decodes to "ABC" and shows "AB".
    std::string text = ASCIIControl::DecodeField(bytes);
    // Every character of the code is one byte, so the box's limit in characters cuts bytes.
    text.resize(std::min(text.size(), static_cast<std::size_t>(BoxTable.at(row).limit)));
    return text;
}

EditSession::EditSession(ASCIIControl &control)
    : m_control(control) {}

void EditSession::SetText(std::size_t row, std::string text) {
    m_texts.at(row) = std::move(text);
}

RowSet EditSession::unwrittenRows() const {
    RowSet rows;
    for (std::size_t row = 0; row < FieldCount; ++row)
        rows[row] = m_texts.at(row) != m_savedTexts.at(row);
    return rows;
}

std::vector<FieldWrite> EditSession::PendingWrites() const {
    std::vector<FieldWrite> writes;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (m_texts.at(row) == m_savedTexts.at(row))
            continue;
        StringTextBox box(m_texts.at(row));
        std::vector<std::uint8_t> bytes = OwnedBytesOf(row, box);
        const std::vector<std::uint8_t> &known = m_knowledge.rowBytes.at(row);
        // An edit may leave the bytes alike: 0x71 0x00 shows as "A_", and shortening that to "A"
        // pads with 0x00 again. Known bytes shorter than the owned ones count as different.
        const bool same =
            known.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), known.begin());
        if (!same)
            writes.push_back({row, FieldTable.at(row).firstPosition, std::move(bytes)});
    }
    return writes;
}

std::expected<JournalOutcome, FieldError> EditSession::Load(const std::string &path) {
    std::string open = m_control.RomPath();
    // ReadAllFields reads through the control's path, so it is switched first and put back on
    // failure.
    m_control.setRomPath(path);
    auto loaded = ReadAllFields(m_control);
    if (!loaded) {
        m_control.setRomPath(std::move(open));
        return std::unexpected(std::move(loaded.error()));
    }
    for (std::size_t row = 0; row < FieldCount; ++row)
        m_savedTexts.at(row) = ShownText(row, loaded->knowledge.rowBytes.at(row));
    m_texts = m_savedTexts;
    m_knowledge = std::move(loaded->knowledge);
    m_imageSize = loaded->size;
    return std::move(loaded->journal);
}

// Owns one box per row; the pointers it hands out die with it, so it must outlive the writer's
// call.
class EditSession::Boxes {
public:
    explicit Boxes(const FieldTexts &texts) {
        for (std::size_t row = 0; row < FieldCount; ++row) {
            m_boxes.at(row) = std::make_unique<StringTextBox>(texts.at(row));
            m_pointers.at(row) = m_boxes.at(row).get();
        }
    }

    [[nodiscard]] const FieldBoxes &pointers() const { return m_pointers; }

private:
    std::array<std::unique_ptr<StringTextBox>, FieldCount> m_boxes;
    FieldBoxes m_pointers{};
};

void EditSession::learnWritten(const RowSet &rows, WriteReport &report) {
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (rows[row])
            m_savedTexts.at(row) = m_texts.at(row);
    }
    // The writers list only unedited rows here, so no edit is overwritten; the report's text is
    // cut too, to match the box.
    for (RowText &changed : report.changed) {
        changed.text = ShownText(changed.row, m_knowledge.rowBytes.at(changed.row));
        m_savedTexts.at(changed.row) = changed.text;
        m_texts.at(changed.row) = changed.text;
    }
}

std::expected<WriteReport, ApplyFailure> EditSession::Apply(IfChanged ifChanged) {
    const RowSet rows = unwrittenRows();
    const Boxes boxes(m_texts);
    auto result = WriteEditedFields(m_control, boxes.pointers(), rows, m_knowledge, ifChanged);
    if (result)
        learnWritten(rows, *result);
    return result;
}

std::expected<WriteReport, SaveAsFailure> EditSession::SaveAs(const std::string &target,
                                                              IfChanged ifChanged) {
    // Stops before the writer could settle a journal beside target with no image to copy.
    if (m_control.RomPath().empty())
        return std::unexpected(SaveAsFailure(FieldError{}));
    const RowSet rows = unwrittenRows();
    const Boxes boxes(m_texts);
    auto result =
        WriteEditedFieldsInto(m_control, boxes.pointers(), rows, m_knowledge, ifChanged, target);
    if (!result)
        return result;
    m_control.setRomPath(target);
    learnWritten(rows, *result);
    return result;
}

std::expected<void, FieldError> EditSession::CheckWritable() const {
    // One check from the first row's start to the last row's end, taking no lock.
    return m_control.CheckRom(Access::Write, FieldTable.front().firstPosition,
                              FieldTable.back().lastPosition());
}

} // namespace romtext

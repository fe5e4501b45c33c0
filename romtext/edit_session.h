#pragma once

#include "romtext/ascii_control.h"
#include "romtext/field_commands.h"
#include "romtext/field_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace romtext {

// One field's bytes as a write puts them: from the first position of the row's field, the bytes
// it owns.
struct FieldWrite {
    std::size_t row;
    std::int32_t position;
    std::vector<std::uint8_t> bytes;

    bool operator==(const FieldWrite &) const = default;
};

// A row's text as its box shows it: its field's bytes decoded (a byte the code lacks adds
// nothing), cut to the box's limit.
[[nodiscard]] std::string ShownText(std::size_t row, std::span<const std::uint8_t> bytes);

// One edit of one ROM image, the same for the window and the command-line tool: the image that is
// open, what is known of it, each row's text as last loaded or written (as its box shows it: cut
// to the box's limit) and each row's text as the user has it now. A row is edited when its text
// differs from the one last loaded or written; Apply writes the edited rows whose bytes change,
// and nothing else. Nothing here throws.
class EditSession {
public:
    // control holds RomPath and does the reading and writing; it must outlive the session. The
    // session starts with no image open and every text empty.
    explicit EditSession(ASCIIControl &control);

    // The path of the open image, the control's RomPath; empty while no image is open.
    [[nodiscard]] const std::string &imagePath() const { return m_control.RomPath(); }
    // The file access the session's reads and writes go through.
    [[nodiscard]] FileAccess &files() const { return m_control.files(); }
    // The open image's length in bytes when it was loaded; 0 while no image is open. Neither Apply
    // nor SaveAs changes it.
    [[nodiscard]] std::int64_t imageSize() const { return m_imageSize; }

    // A row's text as its box shows it now, and as it was last loaded or written.
    [[nodiscard]] const std::string &text(std::size_t row) const { return m_texts.at(row); }
    [[nodiscard]] const std::string &savedText(std::size_t row) const {
        return m_savedTexts.at(row);
    }
    // A row's whole field as it was last loaded or written, bytes the code lacks and bytes
    // shared with the next row included; fewer where the file ended inside it.
    [[nodiscard]] const std::vector<std::uint8_t> &bytes(std::size_t row) const {
        return m_knowledge.rowBytes.at(row);
    }

    // Sets a row's text as the user has it now. A text past the box's limit, or with characters
    // the code lacks, is written as Apply writes any text: the code's bytes of its first
    // characters, 0x00 for every other.
    void SetText(std::size_t row, std::string text);

    // The edited rows, which are not yet written.
    [[nodiscard]] RowSet unwrittenRows() const;

    // The bytes the next Apply writes, by what is known of the image: each edited row whose bytes
    // would change, in table order, with its first position and the bytes it owns.
    [[nodiscard]] std::vector<FieldWrite> PendingWrites() const;

    // Loads the image at path: every row's text and bytes, all or nothing. The control's RomPath
    // then names it, and every row is unedited. On failure (see ReadAllFields) nothing changes,
    // RomPath and the texts included, and the error names the row whose bytes failed, or none for
    // a problem of the whole image. What became of a journal an earlier write left beside the
    // image is in the result.
    [[nodiscard]] std::expected<JournalOutcome, FieldError> Load(const std::string &path);

    // Writes the edited rows into the open image, all or nothing (see WriteEditedFields), and
    // brings the session up to date with what the file now holds: once written every edited row
    // counts as saved with its text, and an unedited row whose text now reads differently shows
    // its new text (cut to its box's limit, as the result gives it). After a failure every edited
    // row stays edited. Fails with NoImageOpen while no image is open.
    [[nodiscard]] std::expected<WriteReport, ApplyFailure> Apply(IfChanged ifChanged);

    // Writes the edited rows into a new image at target, the open image copied with them written
    // in (see WriteEditedFieldsInto), and the open image untouched. Once it is in place the new
    // file is the open image: the control's RomPath is target, what is known of the image is the
    // new file's, and the session comes up to date with it as after an Apply. After a failure
    // nothing changes and every edited row stays edited. Fails with NoImageOpen while no image is
    // open.
    [[nodiscard]] std::expected<WriteReport, SaveAsFailure> SaveAs(const std::string &target,
                                                                   IfChanged ifChanged);

    // Checks, writing nothing, that the open image could take a write of every row now: it opens
    // for writing, is a regular file, holds every field and lies within the file-size limit.
    // Fails as Apply's check before its first byte does.
    [[nodiscard]] std::expected<void, FieldError> CheckWritable() const;

private:
    // The session's texts as boxes, for the writers to take the bytes from.
    class Boxes;
    // Brings the saved texts up to a write of the rows that were edited.
    void learnWritten(const RowSet &rows, WriteReport &report);

    ASCIIControl &m_control;
    FieldTexts m_texts;
    FieldTexts m_savedTexts;
    ImageKnowledge m_knowledge;
    std::int64_t m_imageSize = 0;
};

} // namespace romtext

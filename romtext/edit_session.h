#pragma once

#include "romtext/ascii_control.h"
#include "romtext/field_commands.h"
#include "romtext/field_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace romtext {

// One edit of one ROM image, the same for the window and the command-line tool: the image that is
// open, what is known of it, each row's text as last loaded or written (as its box shows it: cut
// to the box's limit), each row's text as the user has it now, and the rows a failed write left
// uncertain in the file. A row is edited when its text differs from the one last loaded or
// written; Apply writes the edited rows and the uncertain ones, and nothing else. Nothing here
// throws.
class EditSession {
public:
    // control holds RomPath and does the reading and writing; it must outlive the session. The
    // session starts with no image open and every text empty.
    explicit EditSession(ASCIIControl &control);

    // The path of the open image, the control's RomPath; empty while no image is open.
    [[nodiscard]] const std::string &imagePath() const { return m_control.RomPath(); }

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

    // The rows the next Apply writes: those edited and those a failed write left uncertain.
    [[nodiscard]] RowSet unwrittenRows() const;

    // Loads the image at path: every row's text and bytes, all or nothing. The control's RomPath
    // then names it, and every row is unedited. On failure (see ReadAllFields) nothing changes,
    // RomPath and the texts included, and the error names the row whose bytes failed, or none for
    // a problem of the whole image.
    [[nodiscard]] std::expected<void, FieldError> Load(const std::string &path);

    // Writes the unwritten rows into the open image (see WriteEditedFields) and brings the
    // session up to date with what the file now holds: a row written counts as saved with its
    // text; a row left uncertain is written again by the next Apply whatever its text then; an
    // unedited row whose text now reads differently shows its new text (cut to its box's limit,
    // as the result gives it). Fails with NoImageOpen while no image is open.
    [[nodiscard]] std::expected<WriteReport, ApplyFailure> Apply(IfChanged ifChanged);

    // Checks, writing nothing, that the open image could take a write of every row now: it opens
    // for writing, is a regular file, holds every field and lies within the file-size limit.
    // Fails as Apply's check before its first byte does.
    [[nodiscard]] std::expected<void, FieldError> CheckWritable() const;

private:
    ASCIIControl &m_control;
    FieldTexts m_texts;
    FieldTexts m_savedTexts;
    RowSet m_mustWrite;
    ImageKnowledge m_knowledge;
};

} // namespace romtext

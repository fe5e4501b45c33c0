/*
 * Works out what a read or write of text fields must do from the file's bytes, the code table and
 * the boxes, then runs the command and aborts on the first difference. The checks share a small
 * base: positions turned into offsets, a test that the file is long enough, and the text a box can
 * store. For a write of edited rows the expectations are settled before the command runs, because
 * it may change both the file and the caller's knowledge of it. Its outcome then goes down one of
 * three paths: refused for length, refused for a change on disk, or written.
 */
#include "field_checks.h"

#include "romtext/code_table.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace romtext::fuzzing {

namespace {

// Looked up in the code table itself rather than through the code under test.
std::optional<std::uint8_t> codeOf(char character) {
    // Characters without an entry stay empty rather than 0, since 0x00 is itself a code, that of
    // "_". The casts to unsigned char keep a negative char from becoming a huge index.
    static const std::array<std::optional<std::uint8_t>, 256> codes = [] {
        std::array<std::optional<std::uint8_t>, 256> table{};
        for (const CodeEntry &entry : CodeTable)
            table.at(static_cast<unsigned char>(entry.character)) = entry.byte;
        return table;
    }();
    return codes.at(static_cast<unsigned char>(character));
}

// Positions count from 1, so position 1 is offset 0; a position of 0 would wrap round to the
// largest size.
std::size_t offsetOf(std::int32_t position) {
    return static_cast<std::size_t>(position) - 1;
}

// The caller must have made sure with holds() that the field lies inside the file, as subspan does
// not check its range. The result is a view of the file's bytes, not a copy.
std::span<const std::uint8_t> fieldBytes(const MemoryFile &file, std::int32_t firstPosition,
                                         std::size_t count) {
    return std::span(file.bytes()).subspan(offsetOf(firstPosition), count);
}

// The last position is inclusive and counts from 1, so a file of 100 bytes holds position 100 but
// not 101.
bool holds(const MemoryFile &file, std::int32_t lastPosition) {
    return file.bytes().size() >= static_cast<std::size_t>(lastPosition);
}

void requireNames(const FieldError &error, const MemoryFile &file, std::int32_t firstPosition) {
    require(error.file == file.path(), "an error does not name the file");
    require(error.firstPosition == firstPosition, "an error does not name the failing field");
}

// The field's bytes hold the box's storable text, and the field reads back as that text.
void requireStored(const ASCIIControl &control, const MemoryFile &file, std::int32_t firstPosition,
                   std::int16_t lastIndex, SelectableText &box) {
    const auto count = static_cast<std::size_t>(lastIndex) + 1;
    // Reading the box's text moves its selection, which is why the box is not const here or in the
    // callers.
    const std::string expected = storableText(box, count);
    const auto bytes = fieldBytes(file, firstPosition, count);
    for (std::size_t i = 0; i < count; ++i)
        require(bytes[i] == codeOf(expected[i]), "a written byte is not the box's character code");
    // The loop above judges the raw bytes without the code under test; this reads them back
    // through it, so that a mistake shared by its reading and writing cannot hide.
    const auto read = control.ReadField(firstPosition, lastIndex);
    require(read.has_value() && *read == expected, "a field does not read back as its text");
}

} // namespace

void require(bool holds, std::string_view what) {
    if (holds)
        return;
    // The precision bounds the print because a string_view need not end in a NUL.
    static_cast<void>(std::fprintf(stderr, "invariant broken: %.*s\n",
                                   static_cast<int>(what.size()), what.data()));
    std::abort();
}

const std::vector<std::uint8_t> &syntheticImage() {
    static const std::vector<std::uint8_t> image = [] {
        // The last row's last position is also the number of bytes needed to hold the table, so
        // the 16 added bytes lie past the last field.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(FieldTable.back().lastPosition()) +
                                        16);
        // Neighbouring bytes differ, so a byte moved by one offset shows as a change.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = i % 2 == 0 ? 0xFD : 0xEE;
        return bytes;
    }();
    return image;
}

std::string decoded(std::span<const std::uint8_t> bytes) {
    static const std::array<char, 256> characters = [] {
        std::array<char, 256> table{};
        for (const CodeEntry &entry : CodeTable)
            table.at(entry.byte) = entry.character;
        return table;
    }();
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // NUL marks a byte that has no entry. Such bytes are dropped, not replaced, so the text
        // can be shorter than the field: a field left as the synthetic image has it decodes to an
        // empty text.
        if (characters.at(byte) != '\0')
            text += characters.at(byte);
    }
    return text;
}

// Asks the box for one character at a time through its selection, which is left on the last
// position asked for. A box holding "Aé" with a count of 4 gives "A___": "é" takes more than one
// byte in UTF-8, and nothing follows it.
std::string storableText(SelectableText &box, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        box.setSelectionStart(static_cast<int>(i));
        box.setSelectionLength(1);
        const std::string character = box.selectedText();
        // The test is whether a code exists, not whether it is nonzero, so "_" with its code 0x00
        // counts as storable.
        text += character.size() == 1 && codeOf(character.front()) ? character.front() : '_';
    }
    return text;
}

// The caller must hand over a file with no write on record, since the record is not cleared here
// and an earlier write would be taken for one made by the read.
void checkReadField(const ASCIIControl &control, const MemoryFile &file, std::int32_t firstPosition,
                    std::int16_t lastIndex) {
    const auto read = control.ReadField(firstPosition, lastIndex);
    require(file.openCount() == 0, "a read left a descriptor open");
    require(file.endWritten() == 0, "a read wrote into the file");
    // A field at position 10 with a last index of 3 covers positions 10 to 13, so the file needs
    // at least 13 bytes.
    if (!holds(file, firstPosition + lastIndex)) {
        require(!read.has_value(), "a field past the end of the file was read");
        requireNames(read.error(), file, firstPosition);
        return;
    }
    require(read.has_value(), "a field inside the file could not be read");
    const auto count = static_cast<std::size_t>(lastIndex) + 1;
    require(*read == decoded(fieldBytes(file, firstPosition, count)),
            "a field's text is not its decoded bytes");
}

void checkWriteField(const ASCIIControl &control, MemoryFile &file, std::int32_t firstPosition,
                     std::int16_t lastIndex, SelectableText &box) {
    const std::size_t length = file.bytes().size();
    // Clears the record of earlier writes, so that the range checked below is that of this command
    // alone.
    file.forgetWrites();
    const auto written = control.WriteField(firstPosition, lastIndex, box);
    require(file.openCount() == 0, "a write left a descriptor open");
    require(file.bytes().size() == length, "a write changed the file's length");
    if (!holds(file, firstPosition + lastIndex)) {
        require(!written.has_value(), "a field past the end of the file was written");
        requireNames(written.error(), file, firstPosition);
        require(file.endWritten() == 0, "a failed write changed the file");
        return;
    }
    require(written.has_value(), "a field inside the file could not be written");
    const auto offset = static_cast<off_t>(offsetOf(firstPosition));
    // The end is one past the last byte written: for position 10 and last index 3, writes must
    // stay within offsets 9 up to, but not including, 13.
    require(file.firstWritten() >= offset && file.endWritten() <= offset + lastIndex + 1,
            "a write went outside the field's bytes");
    requireStored(control, file, firstPosition, lastIndex, box);
}

std::vector<std::uint8_t> rowBytes(const MemoryFile &file, std::size_t row) {
    const std::size_t first = offsetOf(FieldTable.at(row).firstPosition);
    // A file that ends before the row starts gives an empty result; without this the first
    // iterator below would lie past the end.
    if (first >= file.bytes().size())
        return {};
    // A row of 8 bytes at offset 100 in a file of 105 bytes gives the 5 bytes that exist.
    const std::size_t end = std::min(
        first + static_cast<std::size_t>(FieldTable.at(row).byteCount()), file.bytes().size());
    return {file.bytes().begin() + static_cast<std::ptrdiff_t>(first),
            file.bytes().begin() + static_cast<std::ptrdiff_t>(end)};
}

namespace {

// What Apply's check before writing must find: the first edited row whose own bytes the file
// does not hold, and whether it refuses at all (with nothing edited the check covers the whole
// table and names no row).
struct ImageCheck {
    // Empty both when nothing is refused and when the refusal comes with no row edited, so it must
    // be read together with refused.
    std::optional<std::size_t> failing;
    bool refused;
};

ImageCheck imageCheckOf(const MemoryFile &file, const RowSet &edited) {
    ImageCheck check{std::nullopt, false};
    for (std::size_t row = 0; row < FieldCount && !check.failing; ++row) {
        // Only the bytes the row owns count, so a file that ends in the part of a field belonging
        // to another row does not make this row fail.
        if (edited[row] && !holds(file, FieldTable[row].firstPosition + OwnedLastIndex(row)))
            check.failing = row;
    }
    check.refused =
        edited.any() ? check.failing.has_value() : !holds(file, FieldTable.back().lastPosition());
    return check;
}

// What a check for changes on disk must find, judged from the file's bytes themselves.
ChangedOnDisk changeOf(const MemoryFile &file, const ImageKnowledge &knowledge) {
    // Knowledge without an identity cannot tell that the file was replaced, so only the rows'
    // bytes can then show a change.
    ChangedOnDisk change{file.path(),
                         knowledge.identity.has_value() && knowledge.identity != file.identity(),
                         {},
                         std::nullopt};
    for (std::size_t row = 0; row < FieldCount; ++row) {
        // Vectors of different lengths are unequal, so a row the file now cuts short is also
        // marked as changed. The whole field is compared, not just its owned bytes, so one changed
        // byte can mark two overlapping rows.
        change.rows[row] = rowBytes(file, row) != knowledge.rowBytes.at(row);
        if (rowBytes(file, row).size() < knowledge.rowBytes.at(row).size())
            change.cutShortTo = static_cast<std::int64_t>(file.bytes().size());
    }
    return change;
}

void requireRefused(const std::expected<WriteReport, ApplyFailure> &written, const MemoryFile &file,
                    const ImageCheck &check, const ImageKnowledge &knowledge) {
    require(!written.has_value(), "edited rows past the end of the file were written");
    const auto *failure = std::get_if<WriteFailure>(&written.error());
    require(failure != nullptr, "a file too short was taken for a change on disk");
    // With nothing edited there is no failing row, and the error must then name the first field of
    // the table while its row stays empty.
    requireNames(failure->error, file, FieldTable.at(check.failing.value_or(0)).firstPosition);
    require(failure->error.row == check.failing,
            "an error names a row other than the one that failed");
    require(!failure->journalKept, "a refused command kept a journal");
    require(file.endWritten() == 0, "a failed command wrote before its check");
    require(!knowledge.identity.has_value(), "a failed check kept the file's identity");
}

void requireChangeFound(const std::expected<WriteReport, ApplyFailure> &written,
                        const MemoryFile &file, const ChangedOnDisk &expected) {
    require(!written.has_value(), "a file changed on disk was written");
    const auto *change = std::get_if<ChangedOnDisk>(&written.error());
    require(change != nullptr, "a change on disk was reported as a failure");
    require(change->file == expected.file, "a change on disk does not name the file");
    require(change->replaced == expected.replaced,
            "a change on disk tells wrongly whether the file was replaced");
    require(change->rows == expected.rows, "a change on disk names other rows than changed");
    require(change->cutShortTo == expected.cutShortTo,
            "a change on disk tells wrongly whether the file was cut short");
    require(file.endWritten() == 0, "a command refused for a change wrote");
}

// Each edited row's own bytes hold its box's storable text, and every byte from the first field
// on that no edited row owns is as it was before.
void requireWritten(const ASCIIControl &control, const MemoryFile &file, const FieldBoxes &boxes,
                    const RowSet &edited, const std::vector<std::uint8_t> &before) {
    const std::size_t regionStart = offsetOf(FieldTable.front().firstPosition);
    // Indexed like before, from the first field on: if that field starts at offset 1000, a row at
    // position 1005 has its first byte at index 4.
    std::vector<bool> owned(before.size(), false);
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (!edited[row])
            continue;
        const std::int32_t first = FieldTable[row].firstPosition;
        const std::int16_t lastIndex = OwnedLastIndex(row);
        requireStored(control, file, first, lastIndex, *boxes[row]);
        for (std::size_t i = 0; i <= static_cast<std::size_t>(lastIndex); ++i)
            owned.at(offsetOf(first) - regionStart + i) = true;
    }
    // Nothing is written when the edited texts match the bytes already there. Bytes before the
    // first field are not in the saved copy, so they are guarded by the range of the writes
    // instead.
    if (file.endWritten() != 0) {
        require(file.firstWritten() >= static_cast<off_t>(regionStart),
                "a write went before the first field");
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        require(owned[i] || file.bytes()[regionStart + i] == before[i],
                "a byte no edited row owns changed");
    }
}

void requireKnowsTheFile(const ImageKnowledge &knowledge, const MemoryFile &file) {
    require(knowledge.identity == file.identity(),
            "after a write the knowledge names another file");
    for (std::size_t row = 0; row < FieldCount; ++row) {
        require(knowledge.rowBytes.at(row) == rowBytes(file, row),
                "after a write the knowledge holds other bytes than the file");
    }
}

} // namespace

void checkWriteEditedFields(const ASCIIControl &control, MemoryFile &file, const FieldBoxes &boxes,
                            const RowSet &edited, ImageKnowledge &knowledge, IfChanged ifChanged) {
    const std::size_t length = file.bytes().size();
    // In a file that ends before the first field the start is clamped to the file's end, which
    // leaves the saved copy empty instead of forming an iterator out of range.
    const std::size_t regionStart = std::min(offsetOf(FieldTable.front().firstPosition), length);
    const std::vector<std::uint8_t> before(
        file.bytes().begin() + static_cast<std::ptrdiff_t>(regionStart), file.bytes().end());
    const ImageCheck check = imageCheckOf(file, edited);
    const ChangedOnDisk change = changeOf(file, knowledge);
    // A file too short is refused first, whatever else changed. A change counts only with a row
    // edited and IfChanged::Refuse; a file cut short needs no test of its own, as it already marks
    // the rows it cuts.
    const bool changed = !check.refused && edited.any() && ifChanged == IfChanged::Refuse &&
                         (change.replaced || change.rows.any());

    // The rows whose own bytes the boxes' texts change.
    RowSet changing;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        // Looking at the bytes of a row the file does not hold would go out of range. Skipping it
        // loses nothing, because the command is then refused and this set is not used.
        if (!edited[row] || !holds(file, FieldTable[row].firstPosition + OwnedLastIndex(row)))
            continue;
        const auto count = static_cast<std::size_t>(OwnedLastIndex(row)) + 1;
        const std::string text = storableText(*boxes[row], count);
        const auto bytes = fieldBytes(file, FieldTable[row].firstPosition, count);
        for (std::size_t i = 0; i < count; ++i)
            changing[row] = changing[row] || bytes[i] != codeOf(text[i]);
    }

    file.forgetWrites();
    const auto written = WriteEditedFields(control, boxes, edited, knowledge, ifChanged);
    // These checks come before the outcome is looked at, so they bind refused commands as well as
    // successful ones.
    require(file.openCount() == 0, "writing the edited rows left a descriptor open");
    require(file.others().empty(), "writing the edited rows left a file beside the image");
    require(file.bytes().size() == length, "writing the edited rows changed the file's length");
    require(!file.wroteUnlocked(), "a field was written without the exclusive lock");
    require(!file.wroteUnflushed(), "the command returned before flushing what it wrote");
    if (check.refused) {
        requireRefused(written, file, check, knowledge);
        return;
    }
    if (changed) {
        requireChangeFound(written, file, change);
        return;
    }
    require(written.has_value(), "edited rows inside the file could not be written");
    // An edited row whose text matches its bytes must not be reported: a box holding "A" over a
    // field that already holds the code of "A" followed by 0x00 leaves its row out.
    require(written->written == changing,
            "the command reports other rows written than those whose bytes change");
    requireWritten(control, file, boxes, edited, before);
    // With no row edited, nothing is asked of the knowledge, even if it differs from the file.
    if (edited.any())
        requireKnowsTheFile(knowledge, file);
}

} // namespace romtext::fuzzing

#pragma once

#include "romtext/ascii_control.h"
#include "romtext/field_table.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The editor's two commands over the whole field table, free of any window: load every field, and
// write back the edited ones. The window, the command-line tool, the fuzz targets and the
// benchmark all run these same two.

namespace romtext {

using FieldTexts = std::array<std::string, FieldCount>;
using FieldBoxes = std::array<SelectableText *, FieldCount>;
using RowSet = std::bitset<FieldCount>;

// What this program knows of an image: which file the path named, and every row's bytes as it
// last read or wrote them. Load gives it; Apply checks the file against it before its first byte
// and brings it up to date with what it wrote. A knowledge made empty knows nothing, so that Apply
// with IfChanged::Refuse takes every row as changed.
struct ImageKnowledge {
    // The file, or nothing when none is known: after an Apply that found no image it could write
    // at the path (see WriteEditedFields).
    std::optional<FileIdentity> identity;
    // Each row's whole field, bytes shared with a neighbour included, by table row; fewer bytes
    // where the file ended inside the field, none where none are known.
    std::array<std::vector<std::uint8_t>, FieldCount> rowBytes;
};

// What became of a journal an earlier write left beside the image (see SettleJournal), as Load or
// Apply found it before their own work.
struct JournalOutcome {
    // The rows whose old bytes it put back: a write cut off before it ended, undone.
    RowSet restored;
    // Why it stays beside the image, for Load, which goes on: an Apply refuses to write while it
    // stands. Nothing when none stays.
    std::optional<FieldError> left;
};

// What Load gives: the text of every row, what it knows of the image the texts came from, and
// what it did with a journal it found.
struct LoadedImage {
    FieldTexts texts;
    ImageKnowledge knowledge;
    JournalOutcome journal;
    std::int64_t size = 0; // the file's length in bytes
};

// Load: the decoded text of every row, in table order, and the knowledge an Apply of the edits
// needs. All or nothing: the first row that fails ends the load and its error, which names that
// row, is the result, so a caller never shows one file's text mixed with another's. Holds a shared
// lock on the image from the first row to the last, so that it never reads fields half-way
// through another Apply, and reads every row from the file it holds: a row whose path names
// another file by then fails with ReplacedMeanwhile. Fails naming no row when another
// program holds the lock for longer than about 300 ms (LockedByWriter), when the system refuses
// the lock, or when the file does not close. A failure of the whole image (it does not open, is
// not a regular file, another file took its place) names no row either.
// First, when a journal stands beside the image, it settles it under an exclusive lock (see
// SettleJournal): the rows it put back are in the result; a journal it cannot settle (the image
// does not open for writing, its writer still runs, it is not the image's, its putting back
// fails) stays, and the load goes on, saying why.
[[nodiscard]] std::expected<LoadedImage, FieldError> ReadAllFields(const ASCIIControl &control);

// A row's text as the file now holds it.
struct RowText {
    std::size_t row;
    std::string text;
};

// What a write of the edited rows did.
struct WriteReport {
    // The edited rows whose bytes changed: their new bytes are in the file and on its device.
    // An edited row whose bytes were already those it would write is not written.
    RowSet written;
    // Rows an earlier write, cut off, had left half done, which this one first put back.
    RowSet restored;
    // Unedited rows whose text now differs from the text of the bytes the knowledge held for them,
    // each with its new text: a row whose last bytes belong to a written row after it, and which
    // shows them because a byte before them is one the code lacks and drops out on reading; and,
    // after IfChanged::WriteAnyway, a row another program changed.
    std::vector<RowText> changed;
};

// Whether Apply writes into an image that changed on disk since it was loaded or last written.
enum class IfChanged {
    Refuse,      // write nothing and say what changed
    WriteAnyway, // write the edited rows all the same, once the user has seen the change
};

// The image changed under the editor: what Apply found instead of writing anything.
struct ChangedOnDisk {
    std::string file;
    bool replaced; // the path names another file than the one loaded or last written
    RowSet rows;   // rows whose bytes differ from those loaded or last written, with any row the
                   // file no longer holds whole
    // The file's length when it no longer holds every byte loaded or last written: another
    // program has cut it short.
    std::optional<std::int64_t> cutShortTo;
};

// A write that failed: why, and whether its journal stays because what it wrote could not all be
// put back. Without that, the image holds what it held before the command, byte for byte.
struct WriteFailure {
    FieldError error; // names the row whose bytes failed, or no row for a failure of the whole
    // The fields written could not all be put back: the journal stays beside the image, which
    // the next Load or Apply settles, and until then no Apply writes into it.
    bool journalKept = false;
};

// Why Apply did not finish: the image changed on disk, so nothing was written; or a failure.
using ApplyFailure = std::variant<ChangedOnDisk, WriteFailure>;

// The bytes Apply writes for a row whose box holds a text, taken through the box's selection: the
// text's characters in the game's code, 0x00 for any other character and to the end of the bytes
// the row owns (a byte shared with the next row belongs to that row).
[[nodiscard]] std::vector<std::uint8_t> OwnedBytesOf(std::size_t row, SelectableText &box);

// Apply: writes each edited row from its box, in table order, over the bytes the row owns, so
// untouched fields stay byte-identical, all together or not at all.
//
// Before the first byte it checks that the image opens for writing, is a regular file and holds
// every edited row, so such a failure writes nothing and, when the file is too short or the
// file-size limit too low, names the first edited row the file cannot take; the knowledge keeps
// the file's identity, so that a file put at the path later, even a copy of the same image, is
// another file until the caller writes anyway. It takes an exclusive lock on the image for the
// whole command, failing as ReadAllFields does when it cannot, settles a journal an earlier write
// left beside the image (a journal that stays fails the command), and reads the span of every
// field once. With IfChanged::Refuse, when the path names another file or any row's bytes differ
// from the knowledge, it writes nothing and the result is ChangedOnDisk. A file only touched, its
// times changed and its bytes not, has not changed.
//
// Then it writes a journal beside the image holding each changed row's old and new bytes (a
// journal that cannot be made, on a full disk say, fails the command with JournalNotWritten and
// nothing written), writes each row through an open, a write and a close of its own from the file
// it holds (a row whose path names another file by then fails with ReplacedMeanwhile), flushes
// the file's data to its device and removes the journal. A row that fails, or a flush that fails,
// ends the command: every row written is put back from the journal and flushed, and the journal
// removed, so the image holds what it held before; where putting back fails too, the journal
// stays (WriteFailure::journalKept) for the next Load or Apply to settle. A journal that cannot be
// removed once all is written does not fail the command: the next one finds it done.
//
// Whatever happens once writing began, the knowledge afterwards holds the file's identity and the
// bytes its rows hold, or will hold once a kept journal is settled, so that the next Apply is not
// taken for a change by someone else. With no row edited it writes and locks nothing and checks no
// change, but still fails, as above and naming no row, when no usable image is open.
[[nodiscard]] std::expected<WriteReport, ApplyFailure>
WriteEditedFields(const ASCIIControl &control, const FieldBoxes &boxes, const RowSet &edited,
                  ImageKnowledge &knowledge, IfChanged ifChanged);

// Why writing the edited rows into a new image did not finish, nothing written into the open
// image in any case: it changed on disk, so nothing was made; it could not be read, or its
// journal settled (a FieldError naming it, and the row whose bytes failed if one did); or the new
// file could not be made whole (a FileError naming the target or, for a read of the copy, the
// open image, and saying what the target holds now).
using SaveAsFailure = std::variant<ChangedOnDisk, FieldError, FileError>;

// Settles the journal of a write cut off in the file at path, which a new file is about to
// replace, as a Load settles the journal of the image it opens: otherwise it would stand beside
// the new file and could be taken for the new file's own. Does nothing when no journal stands
// there. Fails, naming path, with JournalLeft (also when the journal stands beside no file that
// can be held for writing), JournalOfRunningWriter or JournalNotOfThisImage, or with CannotLock.
[[nodiscard]] std::expected<void, FieldError> SettleJournalOfReplaced(FileAccess &files,
                                                                      const std::string &path);

// Save As: a new image at target, made of the open image (the control's RomPath) copied whole
// with the edited rows written into the copy by Apply's rules, put in place whole or not at all
// (see NewFile). The open image stays byte for byte as it was; it must hold every edited row, as
// for Apply.
//
// A journal an earlier write left beside the open image is settled first, as Load settles it, and
// one that stays fails the command. Then, under a shared lock of the open image for the whole
// command, it reads the span of every field once and, with IfChanged::Refuse, compares it with
// the knowledge as Apply does: when the path names another file or any row's bytes differ, the
// result is ChangedOnDisk and nothing is made. The new file is begun refusing the open image
// itself (under any name or link: SameFileAsInput) and a target that is not a regular file of its
// own (NotRegularFile); the copy is made through copy_file_range (see CopyBytes), the rows whose
// bytes change are written into it, and it is flushed, renamed into place and its folder flushed.
// Nothing needs a journal: nobody sees the new file until it is whole.
//
// Once it is in place the knowledge is the new file's: its identity and every row's bytes as they
// stand in it, so that an Apply after it writes into the new file; the report says which rows
// were written and which unedited rows read differently now, as Apply's does. After a failure
// the knowledge is as it was.
[[nodiscard]] std::expected<WriteReport, SaveAsFailure>
WriteEditedFieldsInto(const ASCIIControl &control, const FieldBoxes &boxes, const RowSet &edited,
                      ImageKnowledge &knowledge, IfChanged ifChanged, const std::string &target);

} // namespace romtext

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

// What Load gives: the text of every row, and what it knows of the image the texts came from.
struct LoadedImage {
    FieldTexts texts;
    ImageKnowledge knowledge;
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
[[nodiscard]] std::expected<LoadedImage, FieldError> ReadAllFields(const ASCIIControl &control);

// A row's text as the file now holds it.
struct RowText {
    std::size_t row;
    std::string text;
};

// What a write of the edited rows did.
struct WriteReport {
    RowSet written; // the edited rows whose new bytes are in the file and flushed to its device
    // Edited rows whose bytes in the file may be neither what was loaded or last written nor on
    // the device: rows written before a flush that failed, and a row that failed part-way and is
    // not known to hold its old bytes again. A caller writes them again, whatever its boxes show.
    RowSet unsure;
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

// A write that failed: why, and what was done before.
struct WriteFailure {
    FieldError error; // names the row whose bytes failed, or no row for a failure of the whole
    WriteReport done;
};

// Why Apply did not finish: the image changed on disk, so nothing was written; or a failure.
using ApplyFailure = std::variant<ChangedOnDisk, WriteFailure>;

// Apply: writes each edited row from its box, in table order, over the bytes the row owns (a byte
// shared with the next row belongs to that row and is left alone), so untouched fields stay
// byte-identical, and then flushes the file's data to its device.
//
// Before the first byte it checks that the image opens for writing, is a regular file and holds
// every edited row, so such a failure writes nothing and, when the file is too short or the
// file-size limit too low, names the first edited row the file cannot take; the knowledge keeps the
// file's identity, so that a file put at the path later, even a copy of the same image, is another
// file until the caller writes anyway. It takes an exclusive lock on the image for the whole
// command, failing as ReadAllFields does when it cannot, and writes every row through the file it
// holds: a row whose path names another file by then fails, before its first byte, with
// ReplacedMeanwhile. Then, with IfChanged::Refuse, it reads the span of every field once and
// compares it with the knowledge: when the path names another file or any row's bytes differ, it
// writes nothing and the result is ChangedOnDisk. A file only touched, its times changed and its
// bytes not, has not changed.
//
// A row that fails ends the command: rows before it keep their new bytes, rows after it their old
// ones, and the failing row is put back as far as the file allows (see ASCIIControl::WriteField);
// where it cannot be, the row counts as unsure.
// A flush that fails fails the command naming no row, and then the rows written count as unsure,
// not written, so that a caller writes them again at the next Apply; a failing close of the
// command's own descriptor after the flush fails it too, but the rows it wrote are on the device
// and count as written.
// Whatever happens once writing began, the knowledge afterwards holds the file's identity and the
// bytes its rows hold now, those this program wrote included, so that the next Apply is not taken
// for a change by someone else. With no row edited it writes and locks nothing and checks no
// change, but still fails, as above and naming no row, when no usable image is open.
[[nodiscard]] std::expected<WriteReport, ApplyFailure>
WriteEditedFields(const ASCIIControl &control, const FieldBoxes &boxes, const RowSet &edited,
                  ImageKnowledge &knowledge, IfChanged ifChanged);

} // namespace romtext

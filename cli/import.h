#pragma once

#include "cli/field_list.h"
#include "cli/field_rows.h"
#include "cli/problem.h"

#include "romtext/edit_session.h"

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Importing a field list into an image: the rows whose bytes the list changes are written by the
// same command as the window's Apply Changes, and only after every check has passed.

namespace cli {

// The texts a field list gives, by table row; nothing for a row it does not list.
using ListedTexts = std::array<std::optional<std::string>, romtext::FieldCount>;

// Checks a field list's entries against the boxes: each names a box that exists, no box is named
// twice, each text fits its box's limit and holds only characters the game's code stores. The
// texts by row, or every problem found, each with its line and box.
[[nodiscard]] std::expected<ListedTexts, std::vector<Problem>>
CheckEntries(std::string_view file, const std::vector<Entry> &entries);

// A row whose text an import changes.
struct Change {
    std::size_t row;
    std::string before; // the text its box showed
    std::string after;  // the text written
};

// What an import did, or for a dry run would do.
struct ImportReport {
    std::vector<Change> changes; // in table order
    // Rows the list left alone that read differently now: a row whose last byte belongs to a
    // written row after it (see romtext::WriteReport::changed). Empty for a dry run.
    std::vector<Change> shifted;
    // What became of a journal an earlier write left beside the image, found by the import's
    // read or its write.
    romtext::JournalOutcome journal;
};

// Why an import did not write its changes: problems in the field list, an image that could not
// be read or written (a write can fail part-way only when the system fails it, see ImageError),
// or an image another program changed between the import's read and its write, so that nothing
// was written.
using ImportError = std::variant<std::vector<Problem>, ImageError, romtext::ChangedOnDisk>;

// Reads and checks the field list in contents (file names it in messages) and loads the image at
// path into the session, with the texts the list gives set on their rows, writing nothing: what
// an import, a dry run and a patch made from a list all start from. The session's unwritten rows
// and PendingWrites are then what the list changes. Fails, having read no image, with every
// problem of the list (ReadFieldList, then CheckEntries: every problem at once), or with the
// image's failure to load. The report holds the changes and what became of a journal.
[[nodiscard]] std::expected<ImportReport, ImportError> PrepareImport(romtext::EditSession &session,
                                                                     const std::string &image,
                                                                     std::string_view file,
                                                                     std::string_view contents);

// Reads the field list in contents (file names it in messages) and writes each listed row whose
// bytes its text changes into the image at path, through the session's Apply: its text, then 0x00
// over the rest of the bytes it owns. A text that is what the box shows, but for padding ("_" at
// its end), changes nothing. Before the first byte it checks the whole
// list (ReadFieldList, then CheckEntries: every problem at once), then loads the image into the
// session and checks that it opens for writing, is a regular file and is long enough. A dry run
// makes the same checks and writes nothing. Never throws.
[[nodiscard]] std::expected<ImportReport, ImportError>
ImportFieldList(romtext::EditSession &session, const std::string &image, std::string_view file,
                std::string_view contents, bool dryRun);

} // namespace cli

#pragma once

#include "cli/field_list.h"
#include "cli/field_rows.h"
#include "cli/problem.h"

#include "romtext/edit_session.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Importing a field list into an image: the rows whose bytes the list changes are written by the
// same command as the window's Apply Changes, and only after every check has passed.
//
// What a row asks for is decided as in a three-way merge: the export is the base, the image now
// one side and the list's new text the other. A row's new text is its translation where one is
// filled in (and, in a PO catalogue, not marked fuzzy), else its text as the file holds it. A new
// text that is the exported text, or what the image shows now, asks for no change (padding, the
// "_" at a text's end, makes no difference). A row that asks for a change conflicts when the
// image's bytes for it are no longer those the export recorded: someone changed the field since,
// and the list's text would overwrite that change.

namespace cli {

// How an import treats what it finds.
struct ImportOptions {
    // Write the list's texts over the fields that changed in the image since the export, which
    // are otherwise refused as conflicts.
    bool overwrite = false;
    // Write each character the game's code lacks as the transliteration suggested for it, in a
    // row where every such character has one.
    bool transliterate = false;
    // The language of the list's texts, as gettext names it ("de", "pt_BR"), whose rules the
    // suggestions follow; empty for the PO header's Language, if any.
    std::string language;
};

// A row whose text an import changes.
struct Change {
    std::size_t row;
    std::string before; // the text its box showed
    std::string after;  // the text written
};

// What an import did, or for a dry run would do.
struct ImportReport {
    std::vector<Change> changes; // in table order; exactly the rows whose bytes change
    // Rows the list left alone that read differently now: a row whose last byte belongs to a
    // written row after it (see romtext::WriteReport::changed). Empty for a dry run.
    std::vector<Change> shifted;
    // What became of a journal an earlier write left beside the image, found by the import's
    // read or its write.
    romtext::JournalOutcome journal;
    // With ImportOptions::transliterate, each character written as its transliteration, at the
    // line of its text, in line order: "character 6, "ü" (U+00FC), written as "ue"".
    std::vector<Problem> transliterated;
};

// Why an import did not write its changes: problems in the field list (among them the rows that
// conflict with a change of the image, marked Problem::conflict), an image that could not be read
// or written (a write can fail part-way only when the system fails it, see ImageError), or an
// image another program changed between the import's read and its write, so that nothing was
// written.
using ImportError = std::variant<std::vector<Problem>, ImageError, romtext::ChangedOnDisk>;

// Reads and checks the field list in contents (file names it in messages) and loads the image at
// path into the session, with the texts the list gives set on the rows whose bytes they change,
// writing nothing: what an import, a dry run and a patch made from a list all start from. The
// session's unwritten rows and PendingWrites are then what the list changes.
//
// Fails, having read no image, with every problem of the list at once (ReadFieldList, then each
// entry against its box: a box that exists, named once; a new text that fits the box's limit and
// holds only characters the game's code stores, each of the others named with a suggestion where
// transliteration has one; a text left blank that is not the exported text); or with the image's
// failure to load; or, unless options.overwrite, with every row that conflicts, each naming the
// field's text at the export, now and in the list, led by a problem saying the list was most
// likely exported from another image when nearly every field it records differs from the image.
// A list that records the very image (its size and CRC32) but bytes the image does not hold was
// changed after the export: each such row is a problem of its own. The report holds the changes,
// what became of a journal and the transliterations made.
[[nodiscard]] std::expected<ImportReport, ImportError>
PrepareImport(romtext::EditSession &session, const std::string &image, std::string_view file,
              std::string_view contents, const ImportOptions &options = {});

// Reads the field list in contents (file names it in messages) and writes each row whose bytes
// the list changes (see PrepareImport) into the image at path, through the session's Apply: its
// text, then 0x00 over the rest of the bytes it owns. Before the first byte it checks the whole
// list and every conflict, as PrepareImport does, then checks that the image opens for writing,
// is a regular file and is long enough. A dry run makes the same checks and writes nothing.
// Never throws.
[[nodiscard]] std::expected<ImportReport, ImportError>
ImportFieldList(romtext::EditSession &session, const std::string &image, std::string_view file,
                std::string_view contents, bool dryRun, const ImportOptions &options = {});

} // namespace cli

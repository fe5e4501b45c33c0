#pragma once

#include "cli/field_rows.h"
#include "cli/problem.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A field list: the file a translator edits, holding one entry a field, as CSV (RFC 4180), a
// gettext PO catalogue or JSON. Each format is read and written by a library made for it; this is
// where the tool chooses between them.

namespace cli {

enum class Format { Csv, Po, Json };

// The format a --format value names ("csv", "po", "json"); nothing for any other name.
[[nodiscard]] std::optional<Format> FormatNamed(std::string_view name);

// The format a file name's extension names (.csv, .po, .json); nothing for any other.
[[nodiscard]] std::optional<Format> FormatOfPath(std::string_view path);

// The image an export was made from, as the export records it: its length in bytes and the
// CRC32 of all of them.
struct ImageRecord {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;

    bool operator==(const ImageRecord &) const = default;
};

// A CRC32 as a field list records it: 8 upper-case hex digits.
[[nodiscard]] std::string Crc32Text(std::uint32_t crc32);

// What an export records besides the rows.
struct ExportDetails {
    std::string imageName; // the image's file name, the PO catalogue's project
    ImageRecord image;
    // The PO header's Language (a gettext language code such as "de" or "pt_BR") and
    // Last-Translator; when empty, "und" (no language determined yet) and "Automatically
    // generated", the values gettext's own tools write before a translator is known.
    std::string language;
    std::string translator;
    std::chrono::sys_seconds revised; // the PO header's PO-Revision-Date
};

// Every row as a field list, in table order: the columns of Columns() with an empty translation
// beside the text, and the image's size and CRC32 (CSV columns on every row, JSON members beside
// the rows, PO header fields). Fails, with what failed, only when the PO library cannot write its
// catalogue.
[[nodiscard]] std::expected<std::string, std::string>
WriteFieldList(Format format, const FieldRows &rows, const ExportDetails &details);

// Whether a text can stand in a PO header's Language field: a gettext language code, two or
// three lower-case letters, an optional "_" and country of two upper-case letters, an optional
// "@" and variant ("de", "pt_BR", "sr@latin").
[[nodiscard]] bool IsLanguageCode(std::string_view text);

// Whether a text can stand in a PO header's Last-Translator field: one line of UTF-8 without a
// control character, not blank.
[[nodiscard]] bool IsTranslatorName(std::string_view text);

// The text an export writes for a field whose bytes these are (the whole field, a byte shared
// with the next included): what its box shows, less the "_" at its end that stand for padding,
// the 0x00 bytes that run to the end of the bytes the row owns, which writing puts back. A byte
// shared with the next row belongs to that row, so it is never padding here.
[[nodiscard]] std::string ExportedText(std::size_t row, const std::vector<std::uint8_t> &bytes);

// Whether two texts write the same bytes into a field: they are the same but for "_" at their
// ends, each of which writes the 0x00 that writing puts past the end of a text anyway. So an
// export that kept its padding ("C3____") and one that left it out ("C3") give the same text.
[[nodiscard]] bool SameButPadding(std::string_view one, std::string_view other);

// One entry of a field list as read, each part with the line it stands on. What it asks of its
// box is the import's to decide: the reader gives each part as the file holds it.
struct Entry {
    int box = 0;
    std::size_t boxLine = 0;
    std::string text; // the text column or member; for a PO entry its source (msgid)
    std::size_t textLine = 0;
    // The translation column or member, a PO entry's msgstr; nothing when the file has no place
    // for one.
    std::optional<std::string> translation;
    std::size_t translationLine = 0;
    bool fuzzy = false; // a PO entry marked fuzzy: its translation awaits review
    // The field's bytes when it was exported (the hex column or member, the PO entry's comment);
    // nothing when the file does not record them. Always the field's byte count.
    std::optional<std::vector<std::uint8_t>> exportedBytes = std::nullopt;
};

// What a field list holds: its entries in file order, the image it records, and the problems
// that kept other entries out (each naming the file and its line). A problem with the file as a
// whole (invalid UTF-8, an empty file, the format's own syntax) leaves no entries at all.
struct FieldList {
    std::vector<Entry> entries;
    std::vector<Problem> problems;
    std::optional<ImageRecord> image; // nothing when the file does not record it
    std::size_t imageLine = 0;        // the line that records it
    std::string language; // a PO header's Language as it stands; empty where there is none
};

// The field list in contents, in whichever of the three formats it is (a UTF-8 byte order mark
// before it is allowed): JSON when it starts with "{" or "[", PO when its first line that is not
// blank starts with "#", "msgctxt" or "msgid", CSV otherwise; a CSV header row may separate its
// names by ",", ";" or a tab, and the rows are read with that separator. Checks that the file is
// well formed in its format (no NUL character in it, no key given twice in a JSON object, UTF-8
// as a PO header's charset), that each entry names a box by number and gives it a text, that it
// holds nothing the tool does not read, and, where a box exists, that what the export wrote for
// its field and the image still stands: the field's position, byte count, limit and frame as the
// tables give them, its bytes as hex digits of its byte count, one image size and CRC32 for all
// rows. A PO source that is no longer the text of the bytes the entry records is a problem. What
// the boxes take and what an entry asks of its box is the import's to decide (see import.h).
// Never throws.
[[nodiscard]] FieldList ReadFieldList(std::string_view file, std::string_view contents);

} // namespace cli

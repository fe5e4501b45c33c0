#pragma once

#include "cli/field_list.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The three formats behind field_list.h, each in a file of its own around its library: CSV
// through libcsv, PO through libgettextpo, JSON through RapidJSON; and what they share: the names
// and checks of the values an export records for a row or the image.

namespace cli {

// The 1-based line of each byte of a text: "\n", "\r\n" and a lone "\r" each end a line.
class LineIndex {
public:
    explicit LineIndex(std::string_view text);

    [[nodiscard]] std::size_t lineOf(std::size_t offset) const;

private:
    std::vector<std::size_t> m_starts; // the offset each line starts at
};

// A problem found by a reader, in file at line.
[[nodiscard]] Problem ProblemAt(std::string_view file, std::size_t line, std::string what,
                                std::optional<int> box = std::nullopt);

// A field list that is nothing but one problem with the file as a whole.
[[nodiscard]] FieldList FileProblem(std::string_view file, std::size_t line, std::string what);

// The box number a text names: decimal digits alone; nothing for anything else.
[[nodiscard]] std::optional<int> BoxNumberIn(std::string_view text);

// The names of what a field list holds beyond the rows' columns (Columns()), and of the rows'
// column of the field's bytes.
inline constexpr std::string_view TranslationName = "translation";
inline constexpr std::string_view HexName = "hex";
inline constexpr std::string_view ImageSizeName = "image_size";
inline constexpr std::string_view ImageCrc32Name = "image_crc32";

// The columns of a CSV row or the members of a JSON entry, in order: those of Columns() with the
// translation after the text, then, when asked, the image's size and CRC32.
[[nodiscard]] std::vector<std::string_view> ListColumns(bool withImage);

// What an export writes in a list column for a row: its Columns() cell, but for the text its
// ExportedText; an empty translation; or the image's size or CRC32.
[[nodiscard]] Cell ListCell(std::string_view name, const FieldRow &row, const ImageRecord &image);

// The names given, as messages list them: "box, text and hex".
[[nodiscard]] std::string Listed(const std::vector<std::string_view> &names);

// How a format's messages name a value it records: the hex column, the hex member, the
// comment's hex; and what in it is for editing.
struct Naming {
    std::string_view before;   // "the ", "the comment's "
    std::string_view after;    // " column", " member", ""
    std::string_view editable; // "the text and translation columns"
    bool spreadsheet;          // a spreadsheet may have turned a text into a number
};

// "the hex column", as naming names a value.
[[nodiscard]] std::string Named(const Naming &naming, std::string_view name);

// Whether a name is a row's column that is only read: one of Columns() besides box and text.
[[nodiscard]] bool IsRecordedDetail(std::string_view name);

// What an export writes for a row in a read-only column: its Columns() cell.
[[nodiscard]] Cell ExportedDetail(std::size_t row, std::string_view name);

// The values a list records for one row in its read-only columns, checked as they come.
class RecordedDetails {
public:
    RecordedDetails(std::size_t row, const Naming &naming)
        : m_row(row)
        , m_naming(naming) {}

    // What is wrong with the value of a read-only column: position, bytes, limit and frame must
    // be what an export writes for the row's field, hex exactly the field's byte count as pairs
    // of hex digits. Nothing when it is right.
    [[nodiscard]] std::optional<std::string> check(std::string_view name, std::string_view value);

    // The bytes a right hex value stands for; nothing when none was checked.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> takeBytes() {
        return std::move(m_bytes);
    }

private:
    std::size_t m_row;
    const Naming &m_naming;
    std::optional<std::vector<std::uint8_t>> m_bytes;
};

// The image a recorded size (decimal digits) and CRC32 (8 hex digits) stand for; otherwise
// what is wrong with the first that is not well formed.
[[nodiscard]] std::expected<ImageRecord, std::string>
ImageRecordOf(std::string_view sizeName, std::string_view size, std::string_view crcName,
              std::string_view crc32, const Naming &naming);

[[nodiscard]] std::string WriteCsv(const FieldRows &rows, const ImageRecord &image);
[[nodiscard]] FieldList ReadCsv(std::string_view file, std::string_view contents,
                                const LineIndex &lines);

[[nodiscard]] std::expected<std::string, std::string> WritePo(const FieldRows &rows,
                                                              const ExportDetails &details);
[[nodiscard]] FieldList ReadPo(std::string_view file, std::string_view contents,
                               const LineIndex &lines);

[[nodiscard]] std::string WriteJson(const FieldRows &rows, const ImageRecord &image);
[[nodiscard]] FieldList ReadJson(std::string_view file, std::string_view contents,
                                 const LineIndex &lines);

} // namespace cli

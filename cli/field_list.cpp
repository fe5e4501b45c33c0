/*
 * Recognises which of three text formats a field list is in, hands it to that format's reader or
 * writer, and supplies the helpers those formats share. Reading drops a byte order mark, indexes
 * the line starts of what is left, turns away text that no format may hold, and then chooses by
 * the first characters that are not blank. The helpers settle the column order, produce the cell
 * for a column, and check a recorded value by producing it afresh for its row and comparing.
 * Failures come back as values: a problem in the list, an unexpected text or nothing.
 */
#include "cli/field_list.h"

#include "cli/field_list_formats.h"

#include "romtext/ascii_control.h"
#include "romtext/box_table.h"
#include "romtext/edit_session.h"
#include "romtext/field_table.h"

#include <utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <regex>
#include <span>

namespace cli {

namespace {

struct FormatNames {
    Format format;
    std::string_view name;
    std::string_view extension;
};

// Serves both lookups below, by name and by extension, so the two can't disagree about a format.
constexpr std::array<FormatNames, 3> Formats{{
    {Format::Csv, "csv", ".csv"},
    {Format::Po, "po", ".po"},
    {Format::Json, "json", ".json"},
}};

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Blanks = " \t\r\n";

// Whether the first line of text that is not blank opens a PO entry or its comments.
bool looksLikePo(std::string_view text) {
    // The caller must have ruled out a text of blanks alone: start would then be npos, and substr
    // throws for a position past the end.
    const std::size_t start = text.find_first_not_of(Blanks);
    const std::string_view line = text.substr(start, text.find_first_of("\r\n", start) - start);
    // The character after the word decides, so a CSV header that merely begins with it, such as
    // "msgids,box", isn't taken for PO. A quote counts because PO allows msgid"" with no space
    // between.
    const auto keyword = [&](std::string_view word) {
        return line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ' ||
                                          line[word.size()] == '\t' || line[word.size()] == '"');
    };
    return line.starts_with('#') || keyword("msgctxt") || keyword("msgid");
}

} // namespace

// The comparison is exact, so "CSV" names no format.
std::optional<Format> FormatNamed(std::string_view name) {
    const auto *found = std::ranges::find(Formats, name, &FormatNames::name);
    if (found == Formats.end())
        return std::nullopt;
    return found->format;
}

std::optional<Format> FormatOfPath(std::string_view path) {
    // Only the last extension counts, dot included: "list.de.po" gives ".po". The match is
    // case-sensitive, so "list.CSV" gives nothing.
    const std::string extension = std::filesystem::path(path).extension().string();
    const auto *found = std::ranges::find(Formats, extension, &FormatNames::extension);
    if (found == Formats.end())
        return std::nullopt;
    return found->format;
}

std::expected<std::string, std::string> WriteFieldList(Format format, const FieldRows &rows,
                                                       const ExportDetails &details) {
    switch (format) {
    case Format::Csv:
        return WriteCsv(rows, details.image);
    case Format::Po:
        return WritePo(rows, details);
    case Format::Json:
        return WriteJson(rows, details.image);
    }
    // Reached only by a value outside the enumerators; each of them returns from the switch.
    return std::unexpected("no such format");
}

bool IsLanguageCode(std::string_view text) {
    static const std::regex code("[a-z]{2,3}(_[A-Z]{2})?(@[a-z0-9]+)?");
    // regex_match demands that the whole text fits, so "pt_BR" passes while "pt-BR" and "pt_BR "
    // fail.
    return std::regex_match(text.begin(), text.end(), code);
}

bool IsTranslatorName(std::string_view text) {
    // Validity has to be settled first, because the unchecked decoding below would run past the
    // end on a truncated sequence. An empty text fails here too, as it has no character other than
    // a space.
    if (utf8::find_invalid(text.begin(), text.end()) != text.end() ||
        text.find_first_not_of(' ') == std::string_view::npos)
        return false;
    for (const auto *at = text.begin(); at != text.end();) {
        const char32_t code = utf8::unchecked::next(at);
        // Refuses U+0000 to U+001F, which covers tabs and line breaks, and U+007F to U+009F. Code
        // points are compared, not bytes, so the continuation bytes of a letter such as "é" (C3
        // A9) don't trip the second range.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            return false;
    }
    return true;
}

FieldList ReadFieldList(std::string_view file, std::string_view contents) {
    // Dropped before the index is built, so that offsets, line numbers and the text handed to the
    // readers all count from the same first byte.
    if (contents.starts_with(ByteOrderMark))
        contents.remove_prefix(ByteOrderMark.size());
    const LineIndex lines(contents);
    if (const auto *invalid = utf8::find_invalid(contents.begin(), contents.end());
        invalid != contents.end()) {
        const auto offset = static_cast<std::size_t>(invalid - contents.begin());
        return FileProblem(file, lines.lineOf(offset), "the file is not valid UTF-8 text");
    }
    // Needs its own check, since a zero byte is valid UTF-8 and passes the one above.
    if (const std::size_t nul = contents.find('\0'); nul != std::string_view::npos)
        return FileProblem(file, lines.lineOf(nul),
                           "the file holds a NUL character (a zero byte), which no text may hold");
    // With npos ruled out here, both contents[start] and looksLikePo below have a character to
    // look at.
    const std::size_t start = contents.find_first_not_of(Blanks);
    if (start == std::string_view::npos)
        return FileProblem(file, 1, "the file is empty");
    // CSV is what remains when neither other format is recognised, so a text in no known format
    // ends up with the CSV reader.
    return contents[start] == '{' || contents[start] == '[' ? ReadJson(file, contents, lines)
           : looksLikePo(contents)                          ? ReadPo(file, contents, lines)
                                                            : ReadCsv(file, contents, lines);
}

LineIndex::LineIndex(std::string_view text) {
    m_starts.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "\r" directly before "\n" adds no start of its own; the "\n" does. "a\r\nb\rc" gives
        // the starts 0, 3 and 5.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            m_starts.push_back(i + 1);
    }
}

std::size_t LineIndex::lineOf(std::size_t offset) const {
    return static_cast<std::size_t>(std::ranges::upper_bound(m_starts, offset) - m_starts.begin());
}

Problem ProblemAt(std::string_view file, std::size_t line, std::string what,
                  std::optional<int> box) {
    return Problem{std::string(file), line, box, std::move(what)};
}

FieldList FileProblem(std::string_view file, std::size_t line, std::string what) {
    return FieldList{{}, {ProblemAt(file, line, std::move(what))}, std::nullopt, 0, {}};
}

std::optional<int> BoxNumberIn(std::string_view text) {
    int number = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // from_chars takes a leading minus for an int, so the first character must be a digit.
    // Comparing stop with end refuses trailing characters such as "12a", and error catches a
    // number too large for an int.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) == 0 ||
        error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

std::vector<std::string_view> ListColumns(bool withImage) {
    std::vector<std::string_view> names;
    for (const Column &column : Columns()) {
        names.push_back(column.name);
        if (column.role == ColumnRole::Text)
            names.push_back(TranslationName);
    }
    if (withImage)
        names.insert(names.end(), {ImageSizeName, ImageCrc32Name});
    return names;
}

// The name must be one that ListColumns gives, because the last lookup is dereferenced without a
// check. The translation and image names are handled before it, as they aren't among Columns().
// Text is too, so that it goes through ExportedText and loses its padding instead of using the
// column's own cell.
Cell ListCell(std::string_view name, const FieldRow &row, const ImageRecord &image) {
    if (name == TranslationName)
        return Cell{std::string()};
    if (name == ImageSizeName)
        return Cell{static_cast<std::int64_t>(image.size)};
    if (name == ImageCrc32Name)
        return Cell{Crc32Text(image.crc32)};
    if (name == ColumnName(ColumnRole::Text))
        return Cell{ExportedText(row.row, row.bytes)};
    return std::ranges::find(Columns(), name, &Column::name)->cell(row);
}

std::string Crc32Text(std::uint32_t crc32) {
    // Most significant byte first and always four bytes, so leading zeros survive: 0xABCD becomes
    // "0000ABCD". ImageRecordOf reads the bytes back in the same order.
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(crc32 >> 24U), static_cast<std::uint8_t>(crc32 >> 16U),
        static_cast<std::uint8_t>(crc32 >> 8U), static_cast<std::uint8_t>(crc32)};
    return Hex(bytes);
}

std::string Listed(const std::vector<std::string_view> &names) {
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before each name but the first, and the last one gets " and ": two
        // names give "a and b", one stands alone, none gives an empty text.
        if (i > 0)
            listed += i + 1 == names.size() ? " and " : ", ";
        listed += names[i];
    }
    return listed;
}

std::string Named(const Naming &naming, std::string_view name) {
    return std::string(naming.before) + std::string(name) + std::string(naming.after);
}

bool IsRecordedDetail(std::string_view name) {
    const std::span<const Column> columns = Columns();
    const auto column = std::ranges::find(columns, name, &Column::name);
    return column != columns.end() && column->role == ColumnRole::Detail;
}

// The name must be one of Columns(), since the lookup isn't checked, and must not be hex, whose
// bytes are left empty here.
Cell ExportedDetail(std::size_t row, std::string_view name) {
    // Every read-only column but hex depends on the row alone.
    return std::ranges::find(Columns(), name, &Column::name)->cell(FieldRow{row, {}, {}});
}

namespace {

// How a message about a recorded value that is no longer what the export wrote ends.
std::string exportAgain(const Naming &naming) {
    return naming.spreadsheet ? " (a spreadsheet may have turned it into a number): export "
                                "again, or open every column as text"
                              : ": export again";
}

std::optional<std::uint8_t> hexDigit(char digit) {
    if (digit >= '0' && digit <= '9')
        return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'A' && digit <= 'F')
        return static_cast<std::uint8_t>(digit - 'A' + 10);
    if (digit >= 'a' && digit <= 'f')
        return static_cast<std::uint8_t>(digit - 'a' + 10);
    return std::nullopt;
}

// The bytes a text of hex digits stands for, two digits a byte; nothing for any other text.
std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // The even length tested above keeps i + 1 in range. "1F" gives 1 and 15, joined as 0x1F.
        const auto high = hexDigit(hex[i]);
        const auto low = hexDigit(hex[i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*high << 4U | *low));
    }
    return bytes;
}

} // namespace

// Hex is compared by length only, not with an expected value, and its bytes are kept for
// takeBytes; so check must see the hex value before takeBytes is called. The Naming given to the
// constructor is held by reference and must outlive these calls.
std::optional<std::string> RecordedDetails::check(std::string_view name, std::string_view value) {
    if (name == HexName) {
        auto bytes = hexBytes(value);
        if (!bytes ||
            bytes->size() != static_cast<std::size_t>(romtext::FieldTable.at(m_row).byteCount())) {
            return Named(m_naming, HexName) + " no longer holds the bytes that were exported" +
                   exportAgain(m_naming);
        }
        m_bytes = std::move(*bytes);
        return std::nullopt;
    }
    // Every other column is compared as text, character for character, so "07" doesn't match an
    // exported "7".
    const std::string exported = CellText(ExportedDetail(m_row, name));
    if (value == exported)
        return std::nullopt;
    return Named(m_naming, name) + " holds \"" + std::string(value) +
           "\" where the export wrote \"" + exported + "\": change only " +
           std::string(m_naming.editable);
}

// The size is checked first, so when both values are malformed only the size is reported.
std::expected<ImageRecord, std::string>
ImageRecordOf(std::string_view sizeName, std::string_view size, std::string_view crcName,
              std::string_view crc32, const Naming &naming) {
    ImageRecord image;
    const auto [stop, error] = std::from_chars(size.data(), size.data() + size.size(), image.size);
    // A size that a spreadsheet rewrote as "1.5E+06" stops the parse at the point, short of the
    // end, and is refused rather than read as 1.
    if (size.empty() || std::isdigit(static_cast<unsigned char>(size.front())) == 0 ||
        error != std::errc() || stop != size.data() + size.size()) {
        return std::unexpected(Named(naming, sizeName) + " holds \"" + std::string(size) +
                               "\" where the image's size in bytes belongs" + exportAgain(naming));
    }
    const auto bytes = hexBytes(crc32);
    if (!bytes || bytes->size() != 4) {
        return std::unexpected(Named(naming, crcName) + " holds \"" + std::string(crc32) +
                               "\" where the image's CRC32, 8 hex digits, belongs" +
                               exportAgain(naming));
    }
    // Each byte pushes the earlier ones up by eight bits: 12, 34, 56, 78 builds 0x12345678. It
    // relies on crc32 starting at zero.
    for (const std::uint8_t byte : *bytes)
        image.crc32 = image.crc32 << 8U | byte;
    return image;
}

std::string ExportedText(std::size_t row, const std::vector<std::uint8_t> &bytes) {
    std::string text = romtext::ShownText(row, bytes);
    const std::span<const std::uint8_t> owned = OwnedPart(row, bytes);
    std::size_t padding = 0;
    // The size test comes first, so the index can't wrap when the owned bytes are empty or all
    // zero.
    while (padding < owned.size() && owned[owned.size() - 1 - padding] == 0x00)
        ++padding;
    // Each 0x00 decodes to one "_", so the padding is the last characters of the owned bytes'
    // text; where the box shows characters of the shared bytes after them, there is none to
    // leave out.
    const std::size_t ownedCharacters = romtext::ASCIIControl::DecodeField(owned).size();
    // Owned bytes that show as "C3____" give 6 characters and a padding of 4, so the text is cut
    // to 2. The subtraction can't go below zero, as each padding byte is one of the counted
    // characters, and min keeps resize from lengthening a shorter text.
    if (text.size() <= ownedCharacters)
        text.resize(std::min(text.size(), ownedCharacters - padding));
    return text;
}

bool SameButPadding(std::string_view one, std::string_view other) {
    const auto unpadded = [](std::string_view text) {
        // For an empty text or one of "_" alone, find_last_not_of gives npos, and adding 1 wraps
        // it to 0. So "____" and "" both reduce to nothing and count as the same.
        return text.substr(0, text.find_last_not_of('_') + 1);
    };
    return unpadded(one) == unpadded(other);
}

} // namespace cli

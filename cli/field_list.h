#pragma once

#include "cli/field_rows.h"
#include "cli/problem.h"

#include <cstddef>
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

// Every row as a field list, in table order with the columns of Columns(). The PO catalogue's
// header names imageName, the image's file name. Fails, with what failed, only when the PO
// library cannot write its catalogue.
[[nodiscard]] std::expected<std::string, std::string>
WriteFieldList(Format format, const FieldRows &rows, std::string_view imageName);

// One entry of a field list as read: the box it names and the text for that box, each with the
// line it stands on.
struct Entry {
    int box;
    std::size_t boxLine;
    std::string text;
    std::size_t textLine;
};

// What a field list holds: its entries in file order, and the problems that kept other entries
// out (each naming the file and its line). A problem with the file as a whole (invalid UTF-8, an
// empty file, the format's own syntax) leaves no entries at all.
struct FieldList {
    std::vector<Entry> entries;
    std::vector<Problem> problems;
};

// The field list in contents, in whichever of the three formats it is (a UTF-8 byte order mark
// before it is allowed): JSON when it starts with "{" or "[", PO when its first line that is not
// blank starts with "#", "msgctxt" or "msgid", CSV otherwise. Checks only that the file is well
// formed in its format and that each entry names a box by number and gives it a text; what the
// boxes take is CheckEntries' work (see import.h). Never throws.
[[nodiscard]] FieldList ReadFieldList(std::string_view file, std::string_view contents);

} // namespace cli

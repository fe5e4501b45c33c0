#pragma once

#include "cli/field_list.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The three formats behind field_list.h, each in a file of its own around its library: CSV
// through libcsv, PO through libgettextpo, JSON through jsoncpp.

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

[[nodiscard]] std::string WriteCsv(const FieldRows &rows);
[[nodiscard]] FieldList ReadCsv(std::string_view file, std::string_view contents,
                                const LineIndex &lines);

[[nodiscard]] std::expected<std::string, std::string> WritePo(const FieldRows &rows,
                                                              std::string_view imageName);
[[nodiscard]] FieldList ReadPo(std::string_view file, std::string_view contents);

[[nodiscard]] std::string WriteJson(const FieldRows &rows);
[[nodiscard]] FieldList ReadJson(std::string_view file, std::string_view contents,
                                 const LineIndex &lines);

} // namespace cli

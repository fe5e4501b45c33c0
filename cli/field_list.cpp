#include "cli/field_list.h"

#include "cli/field_list_formats.h"

#include <utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace cli {

namespace {

struct FormatNames {
    Format format;
    std::string_view name;
    std::string_view extension;
};

constexpr std::array<FormatNames, 3> Formats{{
    {Format::Csv, "csv", ".csv"},
    {Format::Po, "po", ".po"},
    {Format::Json, "json", ".json"},
}};

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Blanks = " \t\r\n";

// Whether the first line of text that is not blank opens a PO entry or its comments.
bool looksLikePo(std::string_view text) {
    const std::size_t start = text.find_first_not_of(Blanks);
    const std::string_view line = text.substr(start, text.find_first_of("\r\n", start) - start);
    const auto keyword = [&](std::string_view word) {
        return line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ' ||
                                          line[word.size()] == '\t' || line[word.size()] == '"');
    };
    return line.starts_with('#') || keyword("msgctxt") || keyword("msgid");
}

} // namespace

std::optional<Format> FormatNamed(std::string_view name) {
    const auto *found = std::ranges::find(Formats, name, &FormatNames::name);
    if (found == Formats.end())
        return std::nullopt;
    return found->format;
}

std::optional<Format> FormatOfPath(std::string_view path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    const auto *found = std::ranges::find(Formats, extension, &FormatNames::extension);
    if (found == Formats.end())
        return std::nullopt;
    return found->format;
}

std::expected<std::string, std::string> WriteFieldList(Format format, const FieldRows &rows,
                                                       std::string_view imageName) {
    switch (format) {
    case Format::Csv:
        return WriteCsv(rows);
    case Format::Po:
        return WritePo(rows, imageName);
    case Format::Json:
        return WriteJson(rows);
    }
    return std::unexpected("no such format");
}

FieldList ReadFieldList(std::string_view file, std::string_view contents) {
    if (contents.starts_with(ByteOrderMark))
        contents.remove_prefix(ByteOrderMark.size());
    const LineIndex lines(contents);
    if (const auto *invalid = utf8::find_invalid(contents.begin(), contents.end());
        invalid != contents.end()) {
        const auto offset = static_cast<std::size_t>(invalid - contents.begin());
        return FileProblem(file, lines.lineOf(offset), "the file is not valid UTF-8 text");
    }
    const std::size_t start = contents.find_first_not_of(Blanks);
    if (start == std::string_view::npos)
        return FileProblem(file, 1, "the file is empty");
    if (contents[start] == '{' || contents[start] == '[')
        return ReadJson(file, contents, lines);
    if (looksLikePo(contents))
        return ReadPo(file, contents);
    return ReadCsv(file, contents, lines);
}

LineIndex::LineIndex(std::string_view text) {
    m_starts.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    return FieldList{{}, {ProblemAt(file, line, std::move(what))}};
}

std::optional<int> BoxNumberIn(std::string_view text) {
    int number = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) == 0 ||
        error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

} // namespace cli

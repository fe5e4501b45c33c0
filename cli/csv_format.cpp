// Field lists as CSV: RFC 4180, UTF-8, a header row naming the columns, every field quoted on
// writing. libcsv reads and writes the fields; it reads in its strict mode, with no character
// trimmed from a field, as RFC 4180 has it, and with the separator the header row uses: ",", or
// ";" or a tab, as spreadsheets set to a language that writes decimal commas save.

#include "cli/field_list_formats.h"

#include "romtext/box_table.h"

#include <csv.h>
#include <utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

namespace {

std::string quoted(std::string_view value) {
    // Every quote doubled, and one at each end.
    std::string field(value.size() * 2 + 2, '\0');
    field.resize(csv_write(field.data(), field.size(), value.data(), value.size()));
    return field;
}

// One record as libcsv hands it over, and the line it starts on.
struct Record {
    std::size_t line;
    std::vector<std::string> fields;
};

// What the callbacks build while libcsv reads.
struct Records {
    std::vector<Record> done;
    Record current{};
    bool inRecord = false;
};

void onField(void *data, std::size_t size, void *context) {
    auto &records = *static_cast<Records *>(context);
    records.current.fields.emplace_back(size == 0 ? std::string()
                                                  : std::string(static_cast<char *>(data), size));
}

void onRecordEnd(int /*terminator*/, void *context) {
    auto &records = *static_cast<Records *>(context);
    records.done.push_back(std::exchange(records.current, Record{}));
    records.inRecord = false;
}

int noSpace(unsigned char /*character*/) {
    return 0;
}

// A libcsv parser, freed on every way out.
class Parser {
public:
    explicit Parser(char separator)
        : m_ready(csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) == 0) {
        if (m_ready) {
            csv_set_space_func(&m_parser, noSpace);
            csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        }
    }
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;
    Parser(Parser &&) = delete;
    Parser &operator=(Parser &&) = delete;
    ~Parser() {
        if (m_ready)
            csv_free(&m_parser);
    }

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] csv_parser *get() { return &m_parser; }

private:
    csv_parser m_parser{};
    bool m_ready = false;
};

bool allEmpty(const Record &record) {
    return std::ranges::all_of(record.fields,
                               [](const std::string &field) { return field.empty(); });
}

// The records of the contents, fields separated by separator, or the one problem that stopped
// libcsv.
std::expected<std::vector<Record>, Problem>
records(std::string_view file, std::string_view contents, const LineIndex &lines, char separator) {
    Parser parser(separator);
    if (!parser.ready())
        return std::unexpected(ProblemAt(file, 1, "the CSV reader could not start"));
    Records records;
    // One byte at a time, so that each record's first line and the line of a fault are known.
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const char byte = contents[i];
        if (!records.inRecord && byte != '\r' && byte != '\n') {
            records.inRecord = true;
            records.current.line = lines.lineOf(i);
        }
        if (csv_parse(parser.get(), &byte, 1, onField, onRecordEnd, &records) != 1) {
            return std::unexpected(ProblemAt(
                file, lines.lineOf(i),
                csv_error(parser.get()) == CSV_EPARSE
                    ? "broken quoting: a field with a quote in it must be quoted whole, and "
                      "each quote inside it doubled"
                    : csv_strerror(csv_error(parser.get()))));
        }
    }
    if (csv_fini(parser.get(), onField, onRecordEnd, &records) != 0) {
        return std::unexpected(ProblemAt(file, records.current.line,
                                         "a quoted field that starts here is never closed"));
    }
    return std::move(records.done);
}

// The separators a header row may use.
constexpr std::array<char, 3> Separators{',', ';', '\t'};

// A separator as messages name it.
std::string separatorName(std::string_view separator) {
    return separator == "\t" ? "a tab" : "\"" + std::string(separator) + "\"";
}

// The first line of the contents that is not blank.
std::string_view headerLine(std::string_view contents) {
    const std::size_t start = std::min(contents.find_first_not_of("\r\n"), contents.size());
    const std::size_t end = std::min(contents.find_first_of("\r\n", start), contents.size());
    return contents.substr(start, end - start);
}

// The separator of the header row: the first of Separators with which the row names a box
// column; nothing when none does.
std::optional<char> separatorOf(std::string_view file, std::string_view header) {
    const LineIndex lines(header);
    const std::string_view box = ColumnName(ColumnRole::Box);
    for (const char separator : Separators) {
        const auto read = records(file, header, lines, separator);
        if (read && !read->empty() &&
            std::ranges::find(read->front().fields, box) != read->front().fields.end())
            return separator;
    }
    return std::nullopt;
}

// The character that seems to separate the names of a header row: its first that could be in
// no column's name; empty when there is none.
std::string_view separatorSeen(std::string_view header) {
    const auto *at = std::ranges::find_if(header, [](char character) {
        return std::isalnum(static_cast<unsigned char>(character)) == 0 && character != '_' &&
               character != '"' && character != ' ';
    });
    if (at == header.end())
        return {};
    const auto *end = at;
    utf8::unchecked::next(end);
    return {at, end};
}

// What messages say of a header row that names no box column, about its separator.
std::string separatorNote(std::string_view header) {
    const std::string_view seen = separatorSeen(header);
    if (seen.empty())
        return "";
    if (seen.size() == 1 && std::ranges::find(Separators, seen.front()) != Separators.end())
        return " (its names are separated by " + separatorName(seen) + ")";
    return "; its names seem to be separated by " + separatorName(seen) +
           R"(, but the tool reads only ",", ";" or a tab between them)";
}

constexpr Naming CsvNaming{"the ", " column", "the text and translation columns", true};

// Reads the rows of a CSV file after its header row.
class RowReader {
public:
    RowReader(std::string_view file, const Record &header, char separator, FieldList &list)
        : m_file(file)
        , m_header(header)
        , m_separator(separator)
        , m_list(list) {}

    // Finds the columns, each problem with them in the list; false when box or text is missing.
    bool readHeader() {
        const std::vector<std::string_view> known = ListColumns(true);
        for (std::size_t i = 0; i < m_header.fields.size(); ++i) {
            const std::string &name = m_header.fields[i];
            if (std::ranges::find(known, name) == known.end()) {
                problem(m_header.line, "the column \"" + name + "\" is not one the tool reads (" +
                                           Listed(known) + ")");
                continue;
            }
            if (std::ranges::find(m_columns, name, &NamedColumn::name) != m_columns.end()) {
                problem(m_header.line, "the header row names \"" + name + "\" twice");
                continue;
            }
            m_columns.push_back(NamedColumn{name, i});
        }
        const bool hasBox = required(ColumnName(ColumnRole::Box));
        const bool hasText = required(ColumnName(ColumnRole::Text));
        if (index(ImageSizeName).has_value() != index(ImageCrc32Name).has_value()) {
            const bool size = index(ImageSizeName).has_value();
            problem(m_header.line, "the header row has an \"" +
                                       std::string(size ? ImageSizeName : ImageCrc32Name) +
                                       "\" column but no \"" +
                                       std::string(size ? ImageCrc32Name : ImageSizeName) + "\"");
        }
        return hasBox && hasText;
    }

    void read(const Record &record) {
        if (record.fields.size() != m_header.fields.size()) {
            problem(record.line, "the row has " + Counted(record.fields.size(), "field") +
                                     " separated by " + separatorName({&m_separator, 1}) +
                                     ", but the header row has " +
                                     std::to_string(m_header.fields.size()));
            return;
        }
        const std::string &boxField = *cell(record, ColumnName(ColumnRole::Box));
        const auto box = BoxNumberIn(boxField);
        if (!box) {
            problem(record.line, "\"" + boxField + "\" is not a box number");
            return;
        }
        readImage(record, *box);
        const std::string *translation = cell(record, TranslationName);
        Entry entry{.box = *box,
                    .boxLine = record.line,
                    .text = *cell(record, ColumnName(ColumnRole::Text)),
                    .textLine = record.line,
                    .translation =
                        translation == nullptr ? std::nullopt : std::optional(*translation),
                    .translationLine = record.line};
        if (const auto row = romtext::RowOfBox(*box))
            entry.exportedBytes = readDetails(record, *row, *box);
        m_list.entries.push_back(std::move(entry));
    }

private:
    struct NamedColumn {
        std::string_view name;
        std::size_t index;
    };

    [[nodiscard]] std::optional<std::size_t> index(std::string_view name) const {
        const auto found = std::ranges::find(m_columns, name, &NamedColumn::name);
        return found == m_columns.end() ? std::nullopt : std::optional(found->index);
    }

    // The row's cell in the named column; nothing when the file has no such column.
    [[nodiscard]] const std::string *cell(const Record &record, std::string_view name) const {
        const auto at = index(name);
        return at ? &record.fields.at(*at) : nullptr;
    }

    bool required(std::string_view name) {
        if (index(name))
            return true;
        problem(m_header.line, "the header row has no \"" + std::string(name) + "\" column");
        return false;
    }

    // The read-only columns of a row of a box that exists, and the bytes its hex records.
    std::optional<std::vector<std::uint8_t>> readDetails(const Record &record, std::size_t row,
                                                         int box) {
        RecordedDetails details(row, CsvNaming);
        for (const auto &[name, at] : m_columns) {
            if (!IsRecordedDetail(name))
                continue;
            if (auto wrong = details.check(name, record.fields.at(at)))
                problem(record.line, std::move(*wrong), box);
        }
        return details.takeBytes();
    }

    // The image a row records, which must be the one every row before it records.
    void readImage(const Record &record, int box) {
        const std::string *size = cell(record, ImageSizeName);
        const std::string *crc = cell(record, ImageCrc32Name);
        if (size == nullptr || crc == nullptr)
            return;
        auto image = ImageRecordOf(ImageSizeName, *size, ImageCrc32Name, *crc, CsvNaming);
        if (!image) {
            problem(record.line, std::move(image.error()), box);
            return;
        }
        if (!m_list.image) {
            m_list.image = *image;
            m_list.imageLine = record.line;
        } else if (*image != *m_list.image) {
            problem(record.line,
                    "the image columns record another image than line " +
                        std::to_string(m_list.imageLine) +
                        " does: every row of an export records "
                        "the image it was exported from",
                    box);
        }
    }

    void problem(std::size_t line, std::string what, std::optional<int> box = std::nullopt) {
        m_list.problems.push_back(ProblemAt(m_file, line, std::move(what), box));
    }

    std::string_view m_file;
    const Record &m_header;
    char m_separator;
    FieldList &m_list;
    std::vector<NamedColumn> m_columns;
};

} // namespace

std::string WriteCsv(const FieldRows &rows, const ImageRecord &image) {
    std::string csv;
    const std::vector<std::string_view> names = ListColumns(true);
    const auto record = [&](auto fieldOf) {
        std::string_view separator;
        for (const std::string_view name : names) {
            csv += separator;
            csv += quoted(fieldOf(name));
            separator = ",";
        }
        csv += "\r\n";
    };
    record([](std::string_view name) { return std::string(name); });
    for (const FieldRow &row : rows)
        record([&](std::string_view name) { return CellText(ListCell(name, row, image)); });
    return csv;
}

FieldList ReadCsv(std::string_view file, std::string_view contents, const LineIndex &lines) {
    const std::string_view header = headerLine(contents);
    const auto separator = separatorOf(file, header);
    if (!separator) {
        return FileProblem(file,
                           lines.lineOf(static_cast<std::size_t>(header.data() - contents.data())),
                           "the header row has no \"" + std::string(ColumnName(ColumnRole::Box)) +
                               "\" column" + separatorNote(header));
    }
    auto read = records(file, contents, lines, *separator);
    if (!read)
        return FieldList{{}, {std::move(read.error())}, std::nullopt, 0, {}};
    std::vector<Record> &all = *read;
    std::erase_if(all, allEmpty);
    if (all.empty())
        return FileProblem(file, 1, "the file is empty");

    FieldList list;
    RowReader rows(file, all.front(), *separator, list);
    if (!rows.readHeader())
        return list;
    for (auto record = all.begin() + 1; record != all.end(); ++record)
        rows.read(*record);
    return list;
}

} // namespace cli

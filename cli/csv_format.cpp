// Field lists as CSV: RFC 4180, UTF-8, a header row naming the columns, every field quoted on
// writing. libcsv reads and writes the fields; it reads in its strict mode, with no character
// trimmed from a field, as RFC 4180 has it.

#include "cli/field_list_formats.h"

#include <csv.h>

#include <algorithm>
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
    Parser()
        : m_ready(csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) == 0) {
        if (m_ready)
            csv_set_space_func(&m_parser, noSpace);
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

// The records of the contents, or the one problem that stopped libcsv.
std::expected<std::vector<Record>, Problem>
records(std::string_view file, std::string_view contents, const LineIndex &lines) {
    Parser parser;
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

} // namespace

std::string WriteCsv(const FieldRows &rows) {
    std::string csv;
    const auto record = [&](auto fieldOf) {
        std::string_view separator;
        for (const Column &column : Columns()) {
            csv += separator;
            csv += quoted(fieldOf(column));
            separator = ",";
        }
        csv += "\r\n";
    };
    record([](const Column &column) { return std::string(column.name); });
    for (const FieldRow &row : rows)
        record([&](const Column &column) { return CellText(column.cell(row)); });
    return csv;
}

FieldList ReadCsv(std::string_view file, std::string_view contents, const LineIndex &lines) {
    auto read = records(file, contents, lines);
    if (!read)
        return FieldList{{}, {std::move(read.error())}};
    std::vector<Record> &all = *read;
    std::erase_if(all, allEmpty);
    if (all.empty())
        return FileProblem(file, 1, "the file is empty");

    const Record &header = all.front();
    FieldList list;
    std::vector<Problem> &problems = list.problems;
    const auto columnOf = [&](ColumnRole role) -> std::optional<std::size_t> {
        const std::string_view name = ColumnName(role);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            if (header.fields[i] != name)
                continue;
            if (found) {
                problems.push_back(ProblemAt(
                    file, header.line, "the header row names \"" + std::string(name) + "\" twice"));
            }
            found = i;
        }
        if (!found) {
            problems.push_back(ProblemAt(
                file, header.line, "the header row has no \"" + std::string(name) + "\" column"));
        }
        return found;
    };
    const auto boxColumn = columnOf(ColumnRole::Box);
    const auto textColumn = columnOf(ColumnRole::Text);
    if (!boxColumn || !textColumn)
        return list;

    for (auto record = all.begin() + 1; record != all.end(); ++record) {
        if (record->fields.size() != header.fields.size()) {
            problems.push_back(ProblemAt(file, record->line,
                                         "the row has " + Counted(record->fields.size(), "field") +
                                             ", but the header row has " +
                                             std::to_string(header.fields.size())));
            continue;
        }
        const std::string &boxField = record->fields.at(*boxColumn);
        const auto box = BoxNumberIn(boxField);
        if (!box) {
            problems.push_back(
                ProblemAt(file, record->line, "\"" + boxField + "\" is not a box number"));
            continue;
        }
        list.entries.push_back(
            Entry{*box, record->line, std::move(record->fields.at(*textColumn)), record->line});
    }
    return list;
}

} // namespace cli

// Field lists as JSON, for scripts: an object whose "fields" array holds one object a field, keyed
// by the export's column names. jsoncpp reads and writes it. It reads with Json::Reader in
// jsoncpp's strict mode, the one reader of jsoncpp 1.9.5 that hands out where an error stands as
// an offset rather than as words; each value it reads carries its offset too.

#include "cli/field_list_formats.h"

#include <json/json.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

namespace {

constexpr const char *FieldsKey = "fields";

std::string kindOf(const Json::Value &value) {
    switch (value.type()) {
    case Json::nullValue:
        return "null";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return "a number";
    case Json::stringValue:
        return "a string";
    case Json::booleanValue:
        return "true or false";
    case Json::arrayValue:
        return "an array";
    case Json::objectValue:
        return "an object";
    }
    return "a value";
}

std::string worded(std::string what) {
    while (!what.empty() && (what.back() == '.' || what.back() == '\n' || what.back() == ' '))
        what.pop_back();
    return what;
}

// Reads one entry of "fields"; a problem goes to the list instead.
class EntryReader {
public:
    EntryReader(std::string_view file, const LineIndex &lines, FieldList &list)
        : m_file(file)
        , m_lines(lines)
        , m_list(list) {}

    void read(const Json::Value &entry, Json::ArrayIndex index) {
        if (!entry.isObject()) {
            problem(entry, "entry " + std::to_string(index + 1) + " of \"fields\" holds " +
                               kindOf(entry) + " where an object belongs");
            return;
        }
        const std::string boxKey(ColumnName(ColumnRole::Box));
        const std::string textKey(ColumnName(ColumnRole::Text));
        if (!entry.isMember(boxKey)) {
            problem(entry, "the entry has no \"" + boxKey + "\"");
            return;
        }
        const Json::Value &box = entry[boxKey];
        if (!box.isInt()) {
            problem(box, "\"" + boxKey + "\" holds " + kindOf(box) + " where a box number belongs");
            return;
        }
        const int number = box.asInt();
        if (!entry.isMember(textKey)) {
            problem(entry, "the entry has no \"" + textKey + "\"", number);
            return;
        }
        const Json::Value &text = entry[textKey];
        if (!text.isString()) {
            problem(text, "\"" + textKey + "\" holds " + kindOf(text) + " where a string belongs",
                    number);
            return;
        }
        m_list.entries.push_back(Entry{number, lineOf(box), text.asString(), lineOf(text)});
    }

    void problem(const Json::Value &at, std::string what, std::optional<int> box = {}) {
        m_list.problems.push_back(ProblemAt(m_file, lineOf(at), std::move(what), box));
    }

private:
    [[nodiscard]] std::size_t lineOf(const Json::Value &value) const {
        return m_lines.lineOf(static_cast<std::size_t>(value.getOffsetStart()));
    }

    std::string_view m_file;
    const LineIndex &m_lines;
    FieldList &m_list;
};

} // namespace

std::string WriteJson(const FieldRows &rows) {
    Json::Value fields(Json::arrayValue);
    for (const FieldRow &row : rows) {
        Json::Value entry(Json::objectValue);
        for (const Column &column : Columns()) {
            const Cell cell = column.cell(row);
            const std::string name(column.name);
            if (const auto *number = std::get_if<std::int64_t>(&cell))
                entry[name] = Json::Int64{*number};
            else
                entry[name] = std::get<std::string>(cell);
        }
        fields.append(std::move(entry));
    }
    Json::Value root(Json::objectValue);
    root[FieldsKey] = std::move(fields);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    return Json::writeString(writer, root) + "\n";
}

FieldList ReadJson(std::string_view file, std::string_view contents, const LineIndex &lines) {
    Json::Reader reader(Json::Features::strictMode());
    Json::Value root;
    try {
        if (!reader.parse(contents.data(), contents.data() + contents.size(), root, false)) {
            FieldList list;
            for (const Json::Reader::StructuredError &error : reader.getStructuredErrors()) {
                list.problems.push_back(
                    ProblemAt(file, lines.lineOf(static_cast<std::size_t>(error.offset_start)),
                              worded(error.message)));
            }
            return list;
        }
    } catch (const Json::Exception &) {
        // jsoncpp throws only when the nesting runs past its stack limit.
        return FileProblem(file, 1, "the JSON nests deeper than the reader goes");
    }
    const auto end = static_cast<std::size_t>(root.getOffsetLimit());
    if (const std::size_t more = contents.find_first_not_of(" \t\r\n", end);
        more != std::string_view::npos)
        return FileProblem(file, lines.lineOf(more), "more follows the end of the JSON value");

    FieldList list;
    EntryReader entries(file, lines, list);
    if (!root.isObject()) {
        entries.problem(root, "the file holds " + kindOf(root) +
                                  " where an object with a \"fields\" array belongs");
        return list;
    }
    if (!root.isMember(FieldsKey)) {
        entries.problem(root, "the object has no \"fields\" array");
        return list;
    }
    const Json::Value &fields = root[FieldsKey];
    if (!fields.isArray()) {
        entries.problem(fields, "\"fields\" holds " + kindOf(fields) + " where an array belongs");
        return list;
    }
    for (Json::ArrayIndex i = 0; i < fields.size(); ++i)
        entries.read(fields[i], i);
    return list;
}

} // namespace cli

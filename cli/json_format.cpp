// Field lists as JSON, for scripts: an object whose "fields" array holds one object a field, keyed
// by the export's column names, and beside it the image's size and CRC32. jsoncpp reads and
// writes it. It reads with Json::Reader in jsoncpp's strict mode, the one reader of jsoncpp 1.9.5
// that hands out where an error stands as an offset rather than as words; each value it reads
// carries its offset too.

#include "cli/field_list_formats.h"

#include "romtext/box_table.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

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

constexpr Naming JsonNaming{"the ", " member", "the text and translation members", false};

// What a JSON value holds as text, when it is of the kind a cell is: a string as it is, a whole
// number in decimal, any other number as jsoncpp writes it; nothing for a value of another kind.
std::optional<std::string> asCellText(const Json::Value &value, const Cell &kind) {
    if (std::holds_alternative<std::string>(kind))
        return value.isString() ? std::optional(value.asString()) : std::nullopt;
    if (value.isUInt64())
        return std::to_string(value.asUInt64());
    if (value.isInt64())
        return std::to_string(value.asInt64());
    if (value.isNumeric() && !value.isBool())
        return value.asString();
    return std::nullopt;
}

// What a value of a cell's kind is called.
std::string kindName(const Cell &kind) {
    return std::holds_alternative<std::string>(kind) ? "a string" : "a number";
}

// Reads the members of the JSON object and of each entry of its "fields"; a problem goes to the
// list instead.
class EntryReader {
public:
    EntryReader(std::string_view file, const LineIndex &lines, FieldList &list)
        : m_file(file)
        , m_lines(lines)
        , m_list(list) {}

    // The members of the object itself besides "fields": only the image's.
    void readImage(const Json::Value &root) {
        const std::vector<std::string_view> known{FieldsKey, ImageSizeName, ImageCrc32Name};
        for (const std::string &name : root.getMemberNames()) {
            if (std::ranges::find(known, name) == known.end())
                unknown(root[name], name, known);
        }
        const bool sized = root.isMember(std::string(ImageSizeName));
        if (sized != root.isMember(std::string(ImageCrc32Name))) {
            problem(root, "the object has \"" +
                              std::string(sized ? ImageSizeName : ImageCrc32Name) + "\" but no \"" +
                              std::string(sized ? ImageCrc32Name : ImageSizeName) + "\"");
            return;
        }
        if (!sized)
            return;
        const auto size = cellText(root[std::string(ImageSizeName)], std::string(ImageSizeName),
                                   Cell{std::int64_t{}});
        const auto crc = cellText(root[std::string(ImageCrc32Name)], std::string(ImageCrc32Name),
                                  Cell{std::string()});
        if (!size || !crc)
            return;
        auto image = ImageRecordOf(ImageSizeName, *size, ImageCrc32Name, *crc, JsonNaming);
        if (image) {
            m_list.image = *image;
            m_list.imageLine = lineOf(root[std::string(ImageSizeName)]);
        } else {
            problem(root, std::move(image.error()));
        }
    }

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
        const std::vector<std::string_view> known = ListColumns(false);
        for (const std::string &name : entry.getMemberNames()) {
            if (std::ranges::find(known, name) == known.end())
                unknown(entry[name], name, known, number);
        }
        if (!entry.isMember(textKey)) {
            problem(entry, "the entry has no \"" + textKey + "\"", number);
            return;
        }
        const auto text = string(entry[textKey], textKey, number);
        const std::string translationKey(TranslationName);
        const bool translated = entry.isMember(translationKey);
        const auto translation = translated ? string(entry[translationKey], translationKey, number)
                                            : std::optional<std::string>();
        if (!text || (translated && !translation))
            return;
        Entry read{.box = number,
                   .boxLine = lineOf(box),
                   .text = *text,
                   .textLine = lineOf(entry[textKey]),
                   .translation = translation,
                   .translationLine = lineOf(translated ? entry[translationKey] : entry[textKey])};
        if (const auto row = romtext::RowOfBox(number))
            read.exportedBytes = readDetails(entry, *row, number);
        m_list.entries.push_back(std::move(read));
    }

    void problem(const Json::Value &at, std::string what, std::optional<int> box = {}) {
        m_list.problems.push_back(ProblemAt(m_file, lineOf(at), std::move(what), box));
    }

private:
    [[nodiscard]] std::size_t lineOf(const Json::Value &value) const {
        return m_lines.lineOf(static_cast<std::size_t>(value.getOffsetStart()));
    }

    // A member's value as text when it is of the kind of cell it stands for; a problem otherwise.
    std::optional<std::string> cellText(const Json::Value &value, const std::string &name,
                                        const Cell &kind, std::optional<int> box = {}) {
        auto text = asCellText(value, kind);
        if (!text) {
            problem(value,
                    "\"" + name + "\" holds " + kindOf(value) + " where " + kindName(kind) +
                        " belongs",
                    box);
        }
        return text;
    }

    void unknown(const Json::Value &at, const std::string &name,
                 const std::vector<std::string_view> &known, std::optional<int> box = {}) {
        problem(at, "the member \"" + name + "\" is not one the tool reads (" + Listed(known) + ")",
                box);
    }

    // A text member's string; a problem when it holds anything else or a NUL character.
    std::optional<std::string> string(const Json::Value &value, const std::string &key, int box) {
        if (!value.isString()) {
            problem(value, "\"" + key + "\" holds " + kindOf(value) + " where a string belongs",
                    box);
            return std::nullopt;
        }
        std::string text = value.asString();
        if (text.find('\0') != std::string::npos) {
            problem(value, "the string holds a NUL character (\\u0000), which no text may hold",
                    box);
            return std::nullopt;
        }
        return text;
    }

    // The read-only members of an entry of a box that exists, and the bytes its hex records.
    std::optional<std::vector<std::uint8_t>> readDetails(const Json::Value &entry, std::size_t row,
                                                         int box) {
        RecordedDetails details(row, JsonNaming);
        for (const std::string &name : entry.getMemberNames()) {
            if (!IsRecordedDetail(name))
                continue;
            const Json::Value &value = entry[name];
            const Cell kind = name == HexName ? Cell{std::string()} : ExportedDetail(row, name);
            const auto text = cellText(value, name, kind, box);
            if (!text)
                continue;
            if (auto wrong = details.check(name, *text))
                problem(value, std::move(*wrong), box);
        }
        return details.takeBytes();
    }

    std::string_view m_file;
    const LineIndex &m_lines;
    FieldList &m_list;
};

// Where the reader that rejects a key given twice in an object found it: jsoncpp gives its
// errors only in words, each "* Line N, Column M" and then what it found.
Problem duplicateKey(std::string_view file, const std::string &errors) {
    constexpr std::string_view Start = "* Line ";
    std::size_t line = 1;
    std::string what = worded(errors);
    if (errors.starts_with(Start)) {
        const char *begin = errors.data() + Start.size();
        std::from_chars(begin, errors.data() + errors.size(), line);
        const std::size_t words = errors.find("\n  ");
        if (words != std::string::npos)
            what = worded(errors.substr(words + 3, errors.find('\n', words + 3) - words - 3));
    }
    return ProblemAt(file, std::max<std::size_t>(line, 1), what);
}

} // namespace

std::string WriteJson(const FieldRows &rows, const ImageRecord &image) {
    Json::Value fields(Json::arrayValue);
    for (const FieldRow &row : rows) {
        Json::Value entry(Json::objectValue);
        for (const std::string_view name : ListColumns(false)) {
            const Cell cell = ListCell(name, row, image);
            if (const auto *number = std::get_if<std::int64_t>(&cell))
                entry[std::string(name)] = Json::Int64{*number};
            else
                entry[std::string(name)] = std::get<std::string>(cell);
        }
        fields.append(std::move(entry));
    }
    Json::Value root(Json::objectValue);
    root[FieldsKey] = std::move(fields);
    root[std::string(ImageSizeName)] = Json::UInt64{image.size};
    root[std::string(ImageCrc32Name)] = Crc32Text(image.crc32);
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
        // Json::Reader keeps the last of a key given twice; this reader of the same grammar
        // refuses the object instead, so a second "box" or "fields" is never read in silence.
        Json::CharReaderBuilder strict;
        Json::CharReaderBuilder::strictMode(&strict.settings_);
        strict["failIfExtra"] = false;
        const std::unique_ptr<Json::CharReader> once(strict.newCharReader());
        Json::Value ignored;
        std::string errors;
        if (!once->parse(contents.data(), contents.data() + contents.size(), &ignored, &errors))
            return FieldList{{}, {duplicateKey(file, errors)}, std::nullopt, 0, {}};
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
    entries.readImage(root);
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

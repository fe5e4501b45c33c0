// Field lists as JSON, for scripts: an object whose "fields" array holds one object a field, keyed
// by the export's column names, and beside it the image's size and CRC32. RapidJSON reads and
// writes it, header-only, so the tool loads no JSON library of its own. It reads through
// RapidJSON's event reader, which says where in the file each value ends: each value read keeps
// its line, so that a problem names the line of the value it is about.

#include "cli/field_list_formats.h"

#include "romtext/box_table.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

namespace cli {

namespace {

constexpr const char *FieldsKey = "fields";

// Deeper than any field list goes, shallow enough that the values' tree stays small.
constexpr std::size_t MaxDepth = 1000;

struct JsonMember;

// A JSON value as read: its kind, the offset of a byte of it on the line it starts on, and what
// it holds.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Kind kind = Kind::Null;
    std::size_t offset = 0;
    std::string text;   // a string's text; a number as decimal digits when it is a whole number
    bool whole = false; // a number that is whole and fits 64 bits, signed or not
    double number = 0;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members; // by name, each name once

    [[nodiscard]] const JsonValue *member(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    std::size_t offset; // of its name
    JsonValue value;
};

const JsonValue *JsonValue::member(std::string_view name) const {
    const auto found = std::ranges::lower_bound(members, name, {}, &JsonMember::name);
    return found != members.end() && found->name == name ? &found->value : nullptr;
}

// Builds the values' tree from the reader's events. A name given twice in one object does not
// stop the reading, so that a syntax error later in the file is the one reported, but the first
// such name in the file is kept.
class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
public:
    explicit TreeBuilder(const rapidjson::MemoryStream &stream)
        : m_stream(stream) {}

    bool Null() { return add(JsonValue::Kind::Null); }
    bool Bool(bool /*value*/) { return add(JsonValue::Kind::Boolean); }
    bool Int(int value) { return wholeNumber(std::to_string(value), value); }
    bool Uint(unsigned value) { return wholeNumber(std::to_string(value), value); }
    bool Int64(std::int64_t value) {
        return wholeNumber(std::to_string(value), static_cast<double>(value));
    }
    bool Uint64(std::uint64_t value) {
        return wholeNumber(std::to_string(value), static_cast<double>(value));
    }
    bool Double(double number);
    bool String(const char *text, rapidjson::SizeType size, bool /*copy*/) {
        JsonValue value = made(JsonValue::Kind::String);
        value.text.assign(text, size);
        return add(std::move(value));
    }
    bool Key(const char *text, rapidjson::SizeType size, bool /*copy*/) {
        m_name.assign(text, size);
        m_nameOffset = here();
        return true;
    }
    bool StartObject() { return open(JsonValue::Kind::Object); }
    bool EndObject(rapidjson::SizeType /*count*/);
    bool StartArray() { return open(JsonValue::Kind::Array); }
    bool EndArray(rapidjson::SizeType /*count*/) {
        m_open.pop_back();
        return true;
    }

    JsonValue root;
    bool tooDeep = false;
    // The second of the first name given twice in an object, in file order.
    std::optional<JsonMember> repeated;

private:
    // The offset of the last byte the reader has taken: on the line the value stands on, since
    // no token spans lines.
    [[nodiscard]] std::size_t here() const { return m_stream.Tell() - 1; }

    [[nodiscard]] JsonValue made(JsonValue::Kind kind) const {
        JsonValue value;
        value.kind = kind;
        value.offset = here();
        return value;
    }

    bool add(JsonValue::Kind kind) { return add(made(kind)); }
    bool add(JsonValue value);
    bool open(JsonValue::Kind kind);

    bool wholeNumber(std::string digits, double number) {
        JsonValue value = made(JsonValue::Kind::Number);
        value.text = std::move(digits);
        value.whole = true;
        value.number = number;
        return add(std::move(value));
    }

    const rapidjson::MemoryStream &m_stream;
    std::vector<JsonValue *> m_open; // each array and object not yet closed, the innermost last
    std::string m_name;              // the name of the member whose value comes next
    std::size_t m_nameOffset = 0;
};

bool TreeBuilder::Double(double number) {
    // A number with a fraction or an exponent that is whole all the same is that whole number,
    // so that 7.0 names box 7.
    constexpr double Signed = 0x1p63;
    constexpr double Unsigned = 0x1p64;
    if (std::trunc(number) == number && number >= -Signed && number < Unsigned) {
        return wholeNumber(number < Signed ? std::to_string(static_cast<std::int64_t>(number))
                                           : std::to_string(static_cast<std::uint64_t>(number)),
                           number);
    }
    JsonValue value = made(JsonValue::Kind::Number);
    std::array<char, 32> digits{};
    const auto written = std::to_chars(digits.begin(), digits.end(), number);
    value.text.assign(digits.begin(), written.ptr);
    value.number = number;
    return add(std::move(value));
}

bool TreeBuilder::add(JsonValue value) {
    if (m_open.empty()) {
        root = std::move(value);
        return true;
    }
    JsonValue &container = *m_open.back();
    if (container.kind == JsonValue::Kind::Array)
        container.items.push_back(std::move(value));
    else
        container.members.push_back(JsonMember{std::move(m_name), m_nameOffset, std::move(value)});
    return true;
}

bool TreeBuilder::open(JsonValue::Kind kind) {
    if (m_open.size() >= MaxDepth) {
        tooDeep = true;
        return false;
    }
    if (!add(kind))
        return false;
    JsonValue *opened = &root;
    if (!m_open.empty()) {
        JsonValue &container = *m_open.back();
        opened = container.kind == JsonValue::Kind::Array ? &container.items.back()
                                                          : &container.members.back().value;
    }
    // An open container is the last of its parent's, which gains nothing until it is closed,
    // so the pointer holds.
    m_open.push_back(opened);
    return true;
}

bool TreeBuilder::EndObject(rapidjson::SizeType /*count*/) {
    std::vector<JsonMember> &members = m_open.back()->members;
    std::ranges::stable_sort(members, {}, &JsonMember::name);
    const auto repeats = [](const JsonMember &one, const JsonMember &next) {
        return one.name == next.name;
    };
    for (auto at = std::ranges::adjacent_find(members, repeats); at != members.end();
         at = std::adjacent_find(at + 1, members.end(), repeats)) {
        // Of the members of one name, stable sorting keeps them in file order.
        const JsonMember &second = *(at + 1);
        if (!repeated || second.offset < repeated->offset)
            repeated = JsonMember{second.name, second.offset, {}};
    }
    m_open.pop_back();
    return true;
}

// What the reader stopped at, in words.
std::string syntaxError(rapidjson::ParseErrorCode code) {
    switch (code) {
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "more follows the end of the JSON value";
    case rapidjson::kParseErrorValueInvalid:
        return "a value belongs here: a string, a number, an object, an array, true, false or null";
    case rapidjson::kParseErrorObjectMissName:
        return "a member's name, in double quotes, belongs here";
    case rapidjson::kParseErrorObjectMissColon:
        return "a colon belongs here, between a member's name and its value";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "a comma, or the } that closes the object, belongs here";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "a comma, or the ] that closes the array, belongs here";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return "a \\u escape takes four hex digits";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        return "a \\u escape of a high surrogate (\\uD800 to \\uDBFF) must be followed by one of a "
               "low surrogate (\\uDC00 to \\uDFFF)";
    case rapidjson::kParseErrorStringEscapeInvalid:
        return "the string holds a control character or an escape JSON does not have (a tab or a "
               "line break in a string is written \\t or \\n)";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "the string has no closing double quote";
    case rapidjson::kParseErrorNumberTooBig:
        return "the number is too large";
    case rapidjson::kParseErrorNumberMissFraction:
        return "a digit belongs after the number's decimal point";
    case rapidjson::kParseErrorNumberMissExponent:
        return "a digit belongs in the number's exponent";
    default:
        return "the file is not well-formed JSON";
    }
}

std::string kindOf(const JsonValue &value) {
    switch (value.kind) {
    case JsonValue::Kind::Null:
        return "null";
    case JsonValue::Kind::Number:
        return "a number";
    case JsonValue::Kind::String:
        return "a string";
    case JsonValue::Kind::Boolean:
        return "true or false";
    case JsonValue::Kind::Array:
        return "an array";
    case JsonValue::Kind::Object:
        return "an object";
    }
    return "a value";
}

// The box number a value holds: a whole number of int's range.
std::optional<int> boxNumber(const JsonValue &value) {
    int number = 0;
    const char *end = value.text.data() + value.text.size();
    if (value.kind != JsonValue::Kind::Number || !value.whole ||
        std::from_chars(value.text.data(), end, number).ptr != end)
        return std::nullopt;
    return number;
}

constexpr Naming JsonNaming{"the ", " member", "the text and translation members", false};

// What a JSON value holds as text, when it is of the kind a cell is: a string as it is, a whole
// number in decimal, any other number in its shortest form; nothing for a value of another kind.
std::optional<std::string> asCellText(const JsonValue &value, const Cell &kind) {
    const JsonValue::Kind wanted = std::holds_alternative<std::string>(kind)
                                       ? JsonValue::Kind::String
                                       : JsonValue::Kind::Number;
    return value.kind == wanted ? std::optional(value.text) : std::nullopt;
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
    void readImage(const JsonValue &root) {
        const std::vector<std::string_view> known{FieldsKey, ImageSizeName, ImageCrc32Name};
        for (const JsonMember &member : root.members) {
            if (std::ranges::find(known, member.name) == known.end())
                unknown(member, known);
        }
        const JsonValue *size = root.member(ImageSizeName);
        const JsonValue *crc = root.member(ImageCrc32Name);
        if ((size == nullptr) != (crc == nullptr)) {
            problem(root, "the object has \"" +
                              std::string(size != nullptr ? ImageSizeName : ImageCrc32Name) +
                              "\" but no \"" +
                              std::string(size != nullptr ? ImageCrc32Name : ImageSizeName) + "\"");
            return;
        }
        if (size == nullptr || crc == nullptr)
            return;
        const auto sizeText = cellText(*size, std::string(ImageSizeName), Cell{std::int64_t{}});
        const auto crcText = cellText(*crc, std::string(ImageCrc32Name), Cell{std::string()});
        if (!sizeText || !crcText)
            return;
        auto image = ImageRecordOf(ImageSizeName, *sizeText, ImageCrc32Name, *crcText, JsonNaming);
        if (image) {
            m_list.image = *image;
            m_list.imageLine = lineOf(*size);
        } else {
            problem(root, std::move(image.error()));
        }
    }

    void read(const JsonValue &entry, std::size_t index) {
        if (entry.kind != JsonValue::Kind::Object) {
            problem(entry, "entry " + std::to_string(index + 1) + " of \"fields\" holds " +
                               kindOf(entry) + " where an object belongs");
            return;
        }
        const std::string boxKey(ColumnName(ColumnRole::Box));
        const std::string textKey(ColumnName(ColumnRole::Text));
        const JsonValue *box = entry.member(boxKey);
        if (box == nullptr) {
            problem(entry, "the entry has no \"" + boxKey + "\"");
            return;
        }
        const std::optional<int> number = boxNumber(*box);
        if (!number) {
            problem(*box,
                    "\"" + boxKey + "\" holds " + kindOf(*box) + " where a box number belongs");
            return;
        }
        const std::vector<std::string_view> known = ListColumns(false);
        for (const JsonMember &member : entry.members) {
            if (std::ranges::find(known, member.name) == known.end())
                unknown(member, known, *number);
        }
        readTexts(entry, *box, *number);
    }

    void problem(const JsonValue &at, std::string what, std::optional<int> box = {}) {
        problemAt(at.offset, std::move(what), box);
    }

private:
    [[nodiscard]] std::size_t lineOf(const JsonValue &value) const {
        return m_lines.lineOf(value.offset);
    }

    void problemAt(std::size_t offset, std::string what, std::optional<int> box = {}) {
        m_list.problems.push_back(ProblemAt(m_file, m_lines.lineOf(offset), std::move(what), box));
    }

    // The entry's text and translation, and what it records of its field.
    void readTexts(const JsonValue &entry, const JsonValue &box, int number) {
        const std::string textKey(ColumnName(ColumnRole::Text));
        const JsonValue *textValue = entry.member(textKey);
        if (textValue == nullptr) {
            problem(entry, "the entry has no \"" + textKey + "\"", number);
            return;
        }
        const auto text = string(*textValue, textKey, number);
        const std::string translationKey(TranslationName);
        const JsonValue *translationValue = entry.member(translationKey);
        const auto translation = translationValue != nullptr
                                     ? string(*translationValue, translationKey, number)
                                     : std::optional<std::string>();
        if (!text || (translationValue != nullptr && !translation))
            return;
        Entry read{.box = number,
                   .boxLine = lineOf(box),
                   .text = *text,
                   .textLine = lineOf(*textValue),
                   .translation = translation,
                   .translationLine =
                       lineOf(translationValue != nullptr ? *translationValue : *textValue)};
        if (const auto row = romtext::RowOfBox(number))
            read.exportedBytes = readDetails(entry, *row, number);
        m_list.entries.push_back(std::move(read));
    }

    // A member's value as text when it is of the kind of cell it stands for; a problem otherwise.
    std::optional<std::string> cellText(const JsonValue &value, const std::string &name,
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

    void unknown(const JsonMember &member, const std::vector<std::string_view> &known,
                 std::optional<int> box = {}) {
        problem(member.value,
                "the member \"" + member.name + "\" is not one the tool reads (" + Listed(known) +
                    ")",
                box);
    }

    // A text member's string; a problem when it holds anything else or a NUL character.
    std::optional<std::string> string(const JsonValue &value, const std::string &key, int box) {
        if (value.kind != JsonValue::Kind::String) {
            problem(value, "\"" + key + "\" holds " + kindOf(value) + " where a string belongs",
                    box);
            return std::nullopt;
        }
        if (value.text.find('\0') != std::string::npos) {
            problem(value, "the string holds a NUL character (\\u0000), which no text may hold",
                    box);
            return std::nullopt;
        }
        return value.text;
    }

    // The read-only members of an entry of a box that exists, and the bytes its hex records.
    std::optional<std::vector<std::uint8_t>> readDetails(const JsonValue &entry, std::size_t row,
                                                         int box) {
        RecordedDetails details(row, JsonNaming);
        for (const JsonMember &member : entry.members) {
            if (!IsRecordedDetail(member.name))
                continue;
            const Cell kind =
                member.name == HexName ? Cell{std::string()} : ExportedDetail(row, member.name);
            const auto text = cellText(member.value, member.name, kind, box);
            if (!text)
                continue;
            if (auto wrong = details.check(member.name, *text))
                problem(member.value, std::move(*wrong), box);
        }
        return details.takeBytes();
    }

    std::string_view m_file;
    const LineIndex &m_lines;
    FieldList &m_list;
};

// The file's values, or the one problem that keeps them from being read.
std::expected<JsonValue, Problem> parsed(std::string_view file, std::string_view contents,
                                         const LineIndex &lines) {
    rapidjson::MemoryStream stream(contents.data(), contents.size());
    TreeBuilder builder(stream);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag>(stream, builder);
    if (builder.tooDeep)
        return std::unexpected(ProblemAt(file, 1, "the JSON nests deeper than the reader goes"));
    if (result.IsError())
        return std::unexpected(
            ProblemAt(file, lines.lineOf(result.Offset()), syntaxError(result.Code())));
    if (builder.repeated) {
        return std::unexpected(
            ProblemAt(file, lines.lineOf(builder.repeated->offset),
                      "the object names the member \"" + builder.repeated->name + "\" twice"));
    }
    return std::move(builder.root);
}

// The names of ListColumns' members in the order the export writes them: by name.
std::vector<std::string_view> sortedColumns() {
    std::vector<std::string_view> names = ListColumns(false);
    std::ranges::sort(names);
    return names;
}

template <typename Writer> void writeKey(Writer &writer, std::string_view name) {
    writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
}

template <typename Writer> void writeString(Writer &writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

} // namespace

std::string WriteJson(const FieldRows &rows, const ImageRecord &image) {
    rapidjson::StringBuffer buffer;
    // Every character past ASCII as a \u escape, so that the file reads the same in any encoding.
    rapidjson::PrettyWriter<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>> writer(
        buffer);
    writer.SetIndent(' ', 2);
    writer.StartObject();
    writeKey(writer, FieldsKey);
    writer.StartArray();
    const std::vector<std::string_view> names = sortedColumns();
    for (const FieldRow &row : rows) {
        writer.StartObject();
        for (const std::string_view name : names) {
            writeKey(writer, name);
            const Cell cell = ListCell(name, row, image);
            if (const auto *number = std::get_if<std::int64_t>(&cell))
                writer.Int64(*number);
            else
                writeString(writer, std::get<std::string>(cell));
        }
        writer.EndObject();
    }
    writer.EndArray();
    writeKey(writer, ImageCrc32Name);
    writeString(writer, Crc32Text(image.crc32));
    writeKey(writer, ImageSizeName);
    writer.Uint64(image.size);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

FieldList ReadJson(std::string_view file, std::string_view contents, const LineIndex &lines) {
    auto root = parsed(file, contents, lines);
    if (!root)
        return FieldList{{}, {std::move(root.error())}, std::nullopt, 0, {}};

    FieldList list;
    EntryReader entries(file, lines, list);
    if (root->kind != JsonValue::Kind::Object) {
        entries.problem(*root, "the file holds " + kindOf(*root) +
                                   " where an object with a \"fields\" array belongs");
        return list;
    }
    entries.readImage(*root);
    const JsonValue *fields = root->member(FieldsKey);
    if (fields == nullptr) {
        entries.problem(*root, "the object has no \"fields\" array");
        return list;
    }
    if (fields->kind != JsonValue::Kind::Array) {
        entries.problem(*fields, "\"fields\" holds " + kindOf(*fields) + " where an array belongs");
        return list;
    }
    for (std::size_t i = 0; i < fields->items.size(); ++i)
        entries.read(fields->items[i], i);
    return list;
}

} // namespace cli

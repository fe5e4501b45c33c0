// Field lists as gettext PO catalogues: one entry a field, its box as the context ("box 7"), the
// exported text (what its box shows, its padding left out) as the source (msgid), the box's
// limit as Weblate's max-length flag, the other columns (the field's bytes among them) as a
// comment for the translator, and an empty translation; the header names the image, its size and
// CRC32, and has every field gettext's checks ask for. libgettextpo reads and writes them. It
// reads and writes only named files, so the catalogue passes through a file held in memory
// (memfd), named by its /proc/self/fd path.

#include "cli/field_list_formats.h"

#include "romtext/box_table.h"
#include "romtext/file_toolkit.h"

#include <gettext-po.h>
#include <sys/mman.h>
#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cli {

namespace {

constexpr std::string_view ContextPrefix = "box ";

// The header fields that record the image.
constexpr std::string_view ImageSizeField = "X-Image-Size";
constexpr std::string_view ImageCrc32Field = "X-Image-CRC32";

// What gettext's own tools write before a language or translator is known: "und" is the code
// for a language not determined.
constexpr std::string_view NoLanguage = "und";
constexpr std::string_view NoTranslator = "Automatically generated";
constexpr std::string_view NoTeam = "none";

constexpr Naming CommentNaming{"the comment's ", "", "the translation (msgstr)", false};
constexpr Naming HeaderNaming{"the header's ", "", "the translation (msgstr)", false};

// Far more than 35 entries ever take.
constexpr std::size_t MaxCatalogueSize = std::size_t{16} * 1024 * 1024;

// A file in memory that libgettextpo opens by name.
class MemoryFile {
public:
    MemoryFile()
        : m_file(romtext::SystemFileAccess(), ::memfd_create("varnook-text", MFD_CLOEXEC),
                 "the catalogue in memory") {}

    [[nodiscard]] bool ready() const { return m_file.fd() >= 0; }
    [[nodiscard]] std::string path() const {
        return "/proc/self/fd/" + std::to_string(m_file.fd());
    }
    // Each opening by name starts at the file's start; these move this descriptor's own offset.
    [[nodiscard]] bool write(std::string_view contents) const {
        return romtext::WriteAll(m_file, contents).has_value();
    }
    [[nodiscard]] std::expected<std::string, romtext::FileError> read() const {
        return romtext::ReadAll(m_file, MaxCatalogueSize);
    }

private:
    romtext::OpenFile m_file;
};

// What libgettextpo reported during one call. Its handlers take no context of their own, so the
// call in progress is found through one pointer, set for the length of the call.
struct Findings {
    std::vector<std::pair<std::size_t, std::string>> errors; // line, what
};

Findings *current = nullptr;

// libgettextpo's text of a finding as this tool's messages word it: one line, no full stop.
std::string worded(const char *text) {
    std::string what = text == nullptr ? "" : text;
    for (char &character : what) {
        if (character == '\n')
            character = ' ';
    }
    while (!what.empty() && (what.back() == ' ' || what.back() == '.'))
        what.pop_back();
    return what;
}

void record(int severity, const char *filename, std::size_t line, const char *text) {
    // Warnings (a header field missing, say) do not stop an import; errors do. A finding with no
    // file stands for the whole catalogue, and its line is not one of the file's.
    if (current == nullptr || severity < PO_SEVERITY_ERROR)
        return;
    current->errors.emplace_back(filename == nullptr ? 0 : line, worded(text));
}

void onError(int severity, po_message_t /*message*/, const char *filename, std::size_t line,
             std::size_t /*column*/, int /*multiline*/, const char *text) {
    record(severity, filename, line, text);
}

void onErrorPair(int severity, po_message_t /*first*/, const char *filename, std::size_t line,
                 std::size_t /*column*/, int /*multiline*/, const char *text,
                 po_message_t /*second*/, const char * /*secondFilename*/,
                 std::size_t /*secondLine*/, std::size_t /*secondColumn*/, int /*secondMultiline*/,
                 const char * /*secondText*/) {
    record(severity, filename, line, text);
}

constexpr po_xerror_handler Handler{onError, onErrorPair};

// Collects libgettextpo's findings while it lives.
class Listening {
public:
    explicit Listening(Findings &findings)
        : m_previous(current) {
        current = &findings;
    }
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;
    Listening(Listening &&) = delete;
    Listening &operator=(Listening &&) = delete;
    ~Listening() { current = m_previous; }

private:
    Findings *m_previous;
};

// Frees what libgettextpo handed out, with its own free call.
template <auto Free> struct Freeing {
    template <typename T> void operator()(T *pointer) const { Free(pointer); }
};

using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, Freeing<po_file_free>>;
using Iterator = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>,
                                 Freeing<po_message_iterator_free>>;

std::string detailComment(const FieldRow &row) {
    std::string comment;
    for (const Column &column : Columns()) {
        if (column.role != ColumnRole::Detail)
            continue;
        if (!comment.empty())
            comment += ", ";
        comment += std::string(column.name) + ": " + CellText(column.cell(row));
    }
    return comment;
}

std::string context(std::size_t row) {
    return std::string(ContextPrefix) + std::to_string(romtext::BoxNumber(row));
}

// libgettextpo 0.21 sets no flag but fuzzy, the format flags and range, so Weblate's
// max-length flag is put into its output here: on a line of its own just before the entry's
// context, where a flags line stands in every entry.
void addLimitFlags(std::string &catalogue) {
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const std::string line = "\nmsgctxt \"" + context(row) + "\"\n";
        const std::size_t at = catalogue.find(line);
        if (at != std::string::npos) {
            catalogue.insert(
                at + 1, "#, max-length:" + std::to_string(romtext::BoxTable.at(row).limit) + "\n");
        }
    }
}

// One entry as libgettextpo read it.
struct Message {
    std::size_t line;
    std::optional<std::string> context;
    std::string source;
    std::string translation;
    bool fuzzy;
    bool plural;
    std::string comments; // the extracted comments, a line each
};

// The line of a message's translation (msgstr) in the file. libgettextpo keeps where it read a
// message to itself and gives it out only with a finding of its checks, so the message is made
// to fail one: a source that starts with a newline and a translation that does not, a check
// every catalogue gets. The message is spoilt by it and must not be read after.
std::size_t lineOf(po_message_t message, po_message_iterator_t iterator) {
    po_message_set_msgid(message, "\n");
    po_message_set_msgstr(message, "-");
    // A fuzzy entry is not checked.
    po_message_set_fuzzy(message, 0);
    Findings findings;
    const Listening listening(findings);
    po_message_check_all(message, iterator, &Handler);
    for (const auto &[line, what] : findings.errors) {
        if (line != 0)
            return line;
    }
    return 1;
}

// A catalogue as libgettextpo read it: its entries, and its header with the line it stands on.
struct Catalogue {
    std::vector<Message> messages;
    std::optional<std::string> header;
    std::size_t headerLine = 1;
};

Catalogue catalogueOf(const PoFile &file) {
    Catalogue found;
    if (const char *header = po_file_domain_header(file.get(), nullptr); header != nullptr)
        found.header = header;
    const char *const *domains = po_file_domains(file.get());
    for (; domains != nullptr && *domains != nullptr; ++domains) {
        const Iterator iterator(po_message_iterator(file.get(), *domains));
        while (po_message_t message = po_next_message(iterator.get())) {
            const char *context = po_message_msgctxt(message);
            const std::string source = po_message_msgid(message);
            if (po_message_is_obsolete(message) != 0)
                continue;
            if (context == nullptr && source.empty()) {
                found.headerLine = lineOf(message, iterator.get());
                continue;
            }
            const char *comments = po_message_extracted_comments(message);
            Message read{0,
                         context == nullptr ? std::nullopt : std::optional<std::string>(context),
                         source,
                         po_message_msgstr(message),
                         po_message_is_fuzzy(message) != 0,
                         po_message_msgid_plural(message) != nullptr,
                         comments == nullptr ? "" : comments};
            read.line = lineOf(message, iterator.get());
            found.messages.push_back(std::move(read));
        }
    }
    return found;
}

// A header field's value; nothing when the header lacks it.
std::optional<std::string> headerField(const std::string &header, std::string_view name) {
    char *value = po_header_field(header.c_str(), std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    std::string field = value;
    std::free(value); // NOLINT(cppcoreguidelines-no-malloc): libgettextpo's malloc'd string
    return field;
}

// The character set a header's Content-Type names; nothing when it names none.
std::optional<std::string> charsetOf(const std::string &header) {
    const std::string type = headerField(header, "Content-Type").value_or("");
    constexpr std::string_view Key = "charset=";
    const std::size_t at = type.find(Key);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t start = at + Key.size();
    return type.substr(start, type.find_first_of("; \t", start) - start);
}

bool isUtf8Name(std::string_view charset) {
    constexpr std::string_view Utf8 = "utf-8";
    return std::ranges::equal(charset, Utf8, [](char one, char other) {
        return std::tolower(static_cast<unsigned char>(one)) == other;
    });
}

// The line of the first string in contents that holds an escape standing for a NUL character
// ("\0", "\x00"): libgettextpo hands its strings over as C strings, which would end there, so
// that the rest of the string would be dropped without a word. Comment lines are passed over.
std::optional<std::size_t> nulEscape(std::string_view contents, const LineIndex &lines) {
    const auto isOctal = [](char digit) { return digit >= '0' && digit <= '7'; };
    const auto isHex = [](char digit) {
        return std::isxdigit(static_cast<unsigned char>(digit)) != 0;
    };
    bool inString = false;
    bool comment = false;
    bool lineStart = true;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const char character = contents[i];
        if (character == '\n' || character == '\r') {
            inString = comment = false;
            lineStart = true;
            continue;
        }
        if (!inString) {
            if (lineStart && character == '#')
                comment = true;
            if (character != ' ' && character != '\t')
                lineStart = false;
            inString = !comment && character == '"';
            continue;
        }
        if (character == '"') {
            inString = false;
            continue;
        }
        if (character != '\\' || i + 1 == contents.size())
            continue;
        const std::size_t escape = i;
        unsigned value = 1;
        if (isOctal(contents[i + 1])) {
            value = 0;
            for (int digits = 0; digits < 3 && i + 1 < contents.size() && isOctal(contents[i + 1]);
                 ++digits)
                value = value * 8 + static_cast<unsigned>(contents[++i] - '0');
        } else if (contents[i + 1] == 'x' && i + 2 < contents.size() && isHex(contents[i + 2])) {
            // gettext reads every hex digit that follows and keeps the low byte.
            value = 0;
            for (++i; i + 1 < contents.size() && isHex(contents[i + 1]);) {
                const char digit = static_cast<char>(std::tolower(contents[++i]));
                value = (value * 16 +
                         static_cast<unsigned>(digit <= '9' ? digit - '0' : digit - 'a' + 10)) &
                        0xFFU;
            }
        } else {
            ++i;
        }
        if ((value & 0xFFU) == 0)
            return lines.lineOf(escape);
    }
    return std::nullopt;
}

// The image name as a header field holds it: one line of UTF-8.
std::string headerSafe(std::string_view name) {
    std::string safe;
    utf8::replace_invalid(name.begin(), name.end(), std::back_inserter(safe), '?');
    std::ranges::replace_if(
        safe,
        [](char character) {
            return static_cast<unsigned char>(character) < 0x20 || character == 0x7F;
        },
        '?');
    return safe;
}

// A time as PO-Revision-Date gives it, in UTC: "2024-05-01 12:30+0000".
std::string revisionDate(std::chrono::sys_seconds time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    std::array<char, 32> text{};
    const std::size_t length =
        std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M+0000", &parts);
    return {text.data(), length};
}

std::string headerText(const ExportDetails &details) {
    const auto given = [](const std::string &value, std::string_view otherwise) {
        return value.empty() ? std::string(otherwise) : value;
    };
    const std::array<std::pair<std::string_view, std::string>, 10> fields{{
        {"Project-Id-Version", headerSafe(details.imageName)},
        {"PO-Revision-Date", revisionDate(details.revised)},
        {"Last-Translator", given(details.translator, NoTranslator)},
        {"Language-Team", std::string(NoTeam)},
        {"Language", given(details.language, NoLanguage)},
        {"MIME-Version", "1.0"},
        {"Content-Type", "text/plain; charset=UTF-8"},
        {"Content-Transfer-Encoding", "8bit"},
        {ImageSizeField, std::to_string(details.image.size)},
        {ImageCrc32Field, Crc32Text(details.image.crc32)},
    }};
    std::string text;
    for (const auto &[name, value] : fields)
        text += std::string(name) + ": " + value + "\n";
    return text;
}

// Reads the entries of a catalogue libgettextpo has read; a problem goes to the list instead.
class EntryReader {
public:
    EntryReader(std::string_view file, FieldList &list)
        : m_file(file)
        , m_list(list) {}

    // The header's character set, language and image fields.
    void readHeader(const Catalogue &catalogue) {
        if (!catalogue.header)
            return;
        const std::string &header = *catalogue.header;
        m_list.language = headerField(header, "Language").value_or("");
        if (const auto charset = charsetOf(header); charset && !isUtf8Name(*charset)) {
            problem(catalogue.headerLine, "the header names the character set \"" + *charset +
                                              "\", but the tool reads only UTF-8");
        }
        const auto size = headerField(header, ImageSizeField);
        const auto crc = headerField(header, ImageCrc32Field);
        if (size.has_value() != crc.has_value()) {
            problem(catalogue.headerLine,
                    "the header has " + std::string(size ? ImageSizeField : ImageCrc32Field) +
                        " but no " + std::string(size ? ImageCrc32Field : ImageSizeField));
            return;
        }
        if (!size)
            return;
        auto image = ImageRecordOf(ImageSizeField, *size, ImageCrc32Field, *crc, HeaderNaming);
        if (image) {
            m_list.image = *image;
            m_list.imageLine = catalogue.headerLine;
        } else {
            problem(catalogue.headerLine, std::move(image.error()));
        }
    }

    void read(Message &message) {
        if (!message.context) {
            problem(message.line, R"(the entry has no context (msgctxt "box N") naming its box)");
            return;
        }
        const std::string_view named = *message.context;
        auto box = named.starts_with(ContextPrefix)
                       ? BoxNumberIn(named.substr(ContextPrefix.size()))
                       : std::nullopt;
        if (box && named != std::string(ContextPrefix) + std::to_string(*box))
            box.reset();
        if (!box) {
            problem(message.line, "the context \"" + *message.context +
                                      R"(" names no box; it should be "box N")");
            return;
        }
        if (message.plural) {
            problem(message.line, "the entry has plural forms, but a field holds one text", box);
            return;
        }
        Entry entry{.box = *box,
                    .boxLine = message.line,
                    .text = std::move(message.source),
                    .textLine = message.line,
                    .translation = std::move(message.translation),
                    .translationLine = message.line,
                    .fuzzy = message.fuzzy};
        if (const auto row = romtext::RowOfBox(*box)) {
            entry.exportedBytes = readComments(message, *row, *box);
            if (entry.exportedBytes &&
                !SameButPadding(entry.text, ExportedText(*row, *entry.exportedBytes))) {
                problem(message.line,
                        "the source (msgid) \"" + entry.text + "\" is not the text that was " +
                            "exported, \"" + ExportedText(*row, *entry.exportedBytes) +
                            "\": write a new text as the translation (msgstr), and leave the " +
                            "source as it was",
                        box);
            }
        }
        m_list.entries.push_back(std::move(entry));
    }

    void problem(std::size_t line, std::string what, std::optional<int> box = std::nullopt) {
        m_list.problems.push_back(ProblemAt(m_file, line, std::move(what), box));
    }

private:
    // The export's comment on an entry of a box that exists ("position: 311905, ..., hex: ..."),
    // each detail checked, and the bytes it records.
    std::optional<std::vector<std::uint8_t>> readComments(const Message &message, std::size_t row,
                                                          int box) {
        RecordedDetails details(row, CommentNaming);
        std::vector<std::string> seen;
        std::string_view rest = message.comments;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find_first_of(",\n"), rest.size());
            std::string_view item = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            while (item.starts_with(' '))
                item.remove_prefix(1);
            if (item.empty())
                continue;
            const std::size_t colon = item.find(": ");
            const std::string name(item.substr(0, colon));
            if (colon == std::string_view::npos || !IsRecordedDetail(name)) {
                problem(message.line,
                        "the comment \"" + std::string(item) +
                            "\" is not one the tool reads (it writes " + Listed(detailNames()) +
                            ", each as \"name: value\")",
                        box);
                continue;
            }
            if (std::ranges::find(seen, name) != seen.end()) {
                problem(message.line, "the comment gives " + name + " twice", box);
                continue;
            }
            seen.push_back(name);
            if (auto wrong = details.check(name, item.substr(colon + 2)))
                problem(message.line, std::move(*wrong), box);
        }
        return details.takeBytes();
    }

    static std::vector<std::string_view> detailNames() {
        std::vector<std::string_view> names;
        for (const Column &column : Columns()) {
            if (column.role == ColumnRole::Detail)
                names.push_back(column.name);
        }
        return names;
    }

    std::string_view m_file;
    FieldList &m_list;
};

} // namespace

std::expected<std::string, std::string> WritePo(const FieldRows &rows,
                                                const ExportDetails &details) {
    const PoFile file(po_file_create());
    {
        const Iterator iterator(po_message_iterator(file.get(), nullptr));
        po_message_t header = po_message_create();
        po_message_set_msgid(header, "");
        po_message_set_msgstr(header, headerText(details).c_str());
        po_message_insert(iterator.get(), header);
        for (const FieldRow &row : rows) {
            po_message_t message = po_message_create();
            po_message_set_msgctxt(message, context(row.row).c_str());
            po_message_set_msgid(message, ExportedText(row.row, row.bytes).c_str());
            po_message_set_msgstr(message, "");
            po_message_set_extracted_comments(message, detailComment(row).c_str());
            po_message_insert(iterator.get(), message);
        }
    }

    const MemoryFile memory;
    if (!memory.ready())
        return std::unexpected("cannot make a file in memory for the catalogue");
    Findings findings;
    {
        const Listening listening(findings);
        static_cast<void>(po_file_write(file.get(), memory.path().c_str(), &Handler));
    }
    if (!findings.errors.empty())
        return std::unexpected(findings.errors.front().second);
    auto catalogue = memory.read();
    if (!catalogue)
        return std::unexpected(Describe(catalogue.error()));
    addLimitFlags(*catalogue);
    return std::move(*catalogue);
}

FieldList ReadPo(std::string_view file, std::string_view contents, const LineIndex &lines) {
    if (const auto line = nulEscape(contents, lines)) {
        return FileProblem(file, *line,
                           "a string holds a NUL character (\\0), which no text may hold");
    }
    const MemoryFile memory;
    if (!memory.ready() || !memory.write(contents))
        return FileProblem(file, 1, "cannot hand the catalogue to the PO reader");
    Findings findings;
    Catalogue read;
    {
        const Listening listening(findings);
        const PoFile catalogue(po_file_read(memory.path().c_str(), &Handler));
        if (catalogue.get() != nullptr && findings.errors.empty())
            read = catalogueOf(catalogue);
    }
    FieldList list;
    if (!findings.errors.empty()) {
        for (auto &[line, what] : findings.errors)
            list.problems.push_back(ProblemAt(file, line == 0 ? 1 : line, std::move(what)));
        return list;
    }
    EntryReader entries(file, list);
    entries.readHeader(read);
    for (Message &message : read.messages)
        entries.read(message);
    return list;
}

} // namespace cli

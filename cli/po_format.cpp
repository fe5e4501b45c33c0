// Field lists as gettext PO catalogues: one entry a field, its box as the context ("box 7"), the
// text its box shows as the source (msgid), the box's limit as Weblate's max-length flag, the
// other columns as a comment for the translator, and an empty translation. libgettextpo reads and
// writes them. It reads and writes only named files, so the catalogue passes through a file held
// in memory (memfd), named by its /proc/self/fd path.

#include "cli/field_list_formats.h"

#include "cli/file_io.h"

#include "romtext/box_table.h"

#include <gettext-po.h>
#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cli {

namespace {

constexpr std::string_view ContextPrefix = "box ";

// Far more than 35 entries ever take.
constexpr std::size_t MaxCatalogueSize = std::size_t{16} * 1024 * 1024;

// A file in memory that libgettextpo opens by name.
class MemoryFile {
public:
    MemoryFile()
        : m_file(::memfd_create("varnook-text", MFD_CLOEXEC)) {}

    [[nodiscard]] bool ready() const { return m_file.get() >= 0; }
    [[nodiscard]] std::string path() const {
        return "/proc/self/fd/" + std::to_string(m_file.get());
    }
    // Each opening by name starts at the file's start; these move this descriptor's own offset.
    [[nodiscard]] bool write(std::string_view contents) const {
        return WriteAll(m_file.get(), contents).has_value();
    }
    [[nodiscard]] std::expected<std::string, std::string> read() const {
        return ReadAll(m_file.get(), MaxCatalogueSize);
    }

private:
    Descriptor m_file;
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
    bool plural;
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

std::vector<Message> messages(const PoFile &file) {
    std::vector<Message> found;
    const char *const *domains = po_file_domains(file.get());
    for (; domains != nullptr && *domains != nullptr; ++domains) {
        const Iterator iterator(po_message_iterator(file.get(), *domains));
        while (po_message_t message = po_next_message(iterator.get())) {
            const char *context = po_message_msgctxt(message);
            const std::string source = po_message_msgid(message);
            if (po_message_is_obsolete(message) != 0 || (context == nullptr && source.empty()))
                continue;
            // A fuzzy translation awaits review, so gettext's own tools pass it over; so does
            // the import, which then takes the source, as for an empty translation.
            const bool fuzzy = po_message_is_fuzzy(message) != 0;
            Message read{0, context == nullptr ? std::nullopt : std::optional<std::string>(context),
                         source, fuzzy ? std::string() : std::string(po_message_msgstr(message)),
                         po_message_msgid_plural(message) != nullptr};
            read.line = lineOf(message, iterator.get());
            found.push_back(std::move(read));
        }
    }
    return found;
}

} // namespace

std::expected<std::string, std::string> WritePo(const FieldRows &rows, std::string_view imageName) {
    const PoFile file(po_file_create());
    {
        const Iterator iterator(po_message_iterator(file.get(), nullptr));
        po_message_t header = po_message_create();
        po_message_set_msgid(header, "");
        const std::string fields = "Project-Id-Version: " + std::string(imageName) +
                                   "\n"
                                   "MIME-Version: 1.0\n"
                                   "Content-Type: text/plain; charset=UTF-8\n"
                                   "Content-Transfer-Encoding: 8bit\n";
        po_message_set_msgstr(header, fields.c_str());
        po_message_insert(iterator.get(), header);
        for (const FieldRow &row : rows) {
            po_message_t message = po_message_create();
            po_message_set_msgctxt(message, context(row.row).c_str());
            po_message_set_msgid(message, row.text.c_str());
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
        return std::unexpected("cannot read back the catalogue: " + catalogue.error());
    addLimitFlags(*catalogue);
    return std::move(*catalogue);
}

FieldList ReadPo(std::string_view file, std::string_view contents) {
    const MemoryFile memory;
    if (!memory.ready() || !memory.write(contents))
        return FileProblem(file, 1, "cannot hand the catalogue to the PO reader");
    Findings findings;
    std::vector<Message> read;
    {
        const Listening listening(findings);
        const PoFile catalogue(po_file_read(memory.path().c_str(), &Handler));
        if (catalogue.get() != nullptr && findings.errors.empty())
            read = messages(catalogue);
    }
    FieldList list;
    if (!findings.errors.empty()) {
        for (auto &[line, what] : findings.errors)
            list.problems.push_back(ProblemAt(file, line == 0 ? 1 : line, std::move(what)));
        return list;
    }

    for (Message &message : read) {
        if (!message.context) {
            list.problems.push_back(
                ProblemAt(file, message.line,
                          R"(the entry has no context (msgctxt "box N") naming its box)"));
            continue;
        }
        const std::string_view named = *message.context;
        const auto box = named.starts_with(ContextPrefix)
                             ? BoxNumberIn(named.substr(ContextPrefix.size()))
                             : std::nullopt;
        if (!box) {
            list.problems.push_back(ProblemAt(file, message.line,
                                              "the context \"" + *message.context +
                                                  R"(" names no box; it should be "box N")"));
            continue;
        }
        if (message.plural) {
            list.problems.push_back(ProblemAt(
                file, message.line, "the entry has plural forms, but a field holds one text", box));
            continue;
        }
        std::string text = message.translation.empty() ? std::move(message.source)
                                                       : std::move(message.translation);
        list.entries.push_back(Entry{*box, message.line, std::move(text), message.line});
    }
    return list;
}

} // namespace cli

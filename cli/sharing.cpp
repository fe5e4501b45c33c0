/*
 * Runs the commands that carry a translation between images, field lists and patches, and turns
 * each outcome into messages and an exit status. The two routes that take a field list read it
 * against an edit session first: one saves that session as a new image, the other never saves it
 * and makes a patch of its pending writes. The patch routes that start from finished files hand
 * the work to the romtext library and word its result. Files are reached through the console's
 * file access, and failures leave through one small message class, which also picks the status.
 */
#include "cli/sharing.h"

#include "cli/commands.h"
#include "cli/program.h"

#include "romtext/box_table.h"
#include "romtext/code_table.h"
#include "romtext/copier_header.h"
#include "romtext/patch_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace cli {

namespace {

// Larger than any field list, small enough to hold in memory at once.
constexpr std::size_t MaxListSize = std::size_t{16} * 1024 * 1024;

// How much of a file tells a field list from an image.
constexpr std::size_t SniffSize = std::size_t{64} * 1024;

// The console's messages, each a line of its own after the program's name.
class Messages {
public:
    // Keeps a reference to the console, not a copy, so the console must outlive this object; the
    // commands here make it as a local or a temporary.
    explicit Messages(const Console &console)
        : m_console(console) {}

    // An empty message prints nothing, not even the program's name, so a caller can pass on a
    // description without testing it first.
    void tell(const std::string &message) const {
        if (!message.empty())
            m_console.err << ProgramName << ": " << message << '\n';
    }
    // Gives back the status as well, so that a command can report and leave in one return
    // statement.
    [[nodiscard]] int fail(const std::string &message) const {
        tell(message);
        return ExitFailed;
    }
    // A file the command may not write (an input named as the output) is the command line's
    // fault; every other failure is the work's.
    [[nodiscard]] int fail(const romtext::FileError &error) const {
        // The full stop is added here; callers hand over the bare error.
        tell(Describe(error) + '.');
        return error.kind == romtext::FileError::Kind::SameFileAsInput ? ExitUsage : ExitFailed;
    }
    // Sorts a patch failure by what the variant holds. A file error goes to the overload above and
    // can still end as a usage error; the rest are worded with the command's file names and
    // followed by which output, patch or image, was not written.
    [[nodiscard]] int fail(const romtext::PatchFailure &failure, const PatchNames &names,
                           Unwritten unwritten) const {
        if (const auto *file = std::get_if<romtext::FileError>(&failure))
            return fail(*file);
        return fail(NothingWritten(Describe(failure, names), unwritten));
    }

private:
    const Console &m_console;
};

// The extension keeps its dot: "OUT.IPS" gives ".ips". A path without one gives an empty string,
// and so does a name whose only dot is its first character, such as ".csv".
std::string lowerExtension(const std::string &path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char of a non-ASCII name can have.
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A format given in the request wins over the output's name, so "bps" with an output "new.ips"
// makes a BPS patch.
patches::PatchFormat formatFor(const PatchRequest &request) {
    if (request.format)
        return *request.format == "ips" ? patches::PatchFormat::Ips : patches::PatchFormat::Bps;
    return lowerExtension(request.output) == ".ips" ? patches::PatchFormat::Ips
                                                    : patches::PatchFormat::Bps;
}

// A list's problems, or an image that did not load, as import says them.
int failedImport(const Messages &messages, const Console &console, const ImportError &error,
                 const std::string &file, const std::string &image, Unwritten unwritten) {
    // Each problem already names its file and line, so it is printed without the program's name;
    // only the closing summary carries that.
    if (const auto *problems = std::get_if<std::vector<Problem>>(&error)) {
        for (const Problem &problem : *problems)
            console.err << problem.message() << '\n';
        return messages.fail(ListProblems(*problems, file, image, unwritten));
    }
    if (const auto *changed = std::get_if<romtext::ChangedOnDisk>(&error))
        return messages.fail(Describe(*changed));
    // The last alternative is taken without a test. std::get throws when the variant holds
    // something else, so a new kind of ImportError needs its own branch above this line.
    return messages.fail(std::get<ImageError>(error).message());
}

// The patch a field list makes of the original.
int patchFromList(const Console &console, const PatchRequest &request, const PatchNames &names) {
    // Prepares the import as if it were to be saved, then takes the session's writes instead of
    // saving it. The list is read before the original is looked at, so an unreadable list is
    // reported first.
    const Messages messages(console);
    const std::string file = request.second == "-" ? std::string(StandardInput) : request.second;
    const auto contents = ReadListFile(console.files, request.second);
    if (!contents)
        return messages.fail(contents.error());
    if (const auto size = HeaderedSize(console.files, request.original);
        size && !request.allowHeadered)
        return messages.fail(HeaderedRefusal(request.original, *size, HeaderedUse::Patch));
    romtext::ASCIIControl control(console.files);
    // Declared after the control it is built on, so it is destroyed before it.
    romtext::EditSession session(control);
    const auto prepared = PrepareImport(session, request.original, file, *contents, request.import);
    if (!prepared)
        return failedImport(messages, console, prepared.error(), file, request.original,
                            Unwritten::Patch);
    // Told before the remaining checks, so it appears even when the patch then fails.
    messages.tell(Describe(prepared->journal, request.original));
    PrintTransliterated(console.err, *prepared);
    // These are the bytes a save would have put into the image, with the row each belongs to; the
    // patch is made of them and the original.
    const std::vector<romtext::FieldWrite> writes = session.PendingWrites();
    // As an import refuses an image too short for a row it writes.
    for (const romtext::FieldWrite &write : writes) {
        const std::int64_t last =
            write.position + static_cast<std::int64_t>(write.bytes.size()) - 1;
        if (last > session.imageSize()) {
            romtext::FieldError error;
            error.kind = romtext::FieldFailure::TooShort;
            error.file = request.original;
            error.row = write.row;
            error.firstPosition = write.position;
            error.position = last;
            error.fileSize = session.imageSize();
            return messages.fail(NothingWritten(Describe(error), Unwritten::Patch));
        }
    }
    const auto made = romtext::MakePatchOfWrites(console.files, formatFor(request),
                                                 request.original, writes, request.output);
    if (!made)
        return messages.fail(made.error(), names, Unwritten::Patch);
    for (const std::string &line : MadePatchLines(*made, names))
        messages.tell(line);
    return ExitDone;
}

} // namespace

std::expected<std::string, romtext::FileError> ReadListFile(romtext::FileAccess &files,
                                                            const std::string &path) {
    // Standard input can be read only once. IsFieldList answers for "-" without opening anything,
    // which leaves the whole input for this call.
    if (path == "-")
        return romtext::ReadAll(
            romtext::OpenFile::Borrow(files, STDIN_FILENO, std::string(StandardInput)),
            MaxListSize);
    return romtext::ReadFile(files, path, MaxListSize);
}

std::optional<std::uint64_t> HeaderedSize(romtext::FileAccess &files, const std::string &path) {
    struct stat status {};
    // The mode is looked at only when stat succeeded. A missing file, a directory or a pipe gives
    // nothing, since only a regular file has a length to judge by.
    if (files.stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (!romtext::LooksHeadered(size))
        return std::nullopt;
    return size;
}

void PrintTransliterated(std::ostream &err, const ImportReport &report) {
    for (const Problem &transliterated : report.transliterated)
        err << transliterated.message() << '\n';
}

void PrintChanges(std::ostream &out, const ImportReport &report) {
    for (const Change &change : report.changes)
        out << ChangeLine(change);
    for (const Change &change : report.shifted)
        out << ShiftedLine(change);
    // Flushed so that these lines come out before the closing message on err when both streams go
    // to the same terminal.
    out << std::flush;
}

int ImportIntoNewImage(const Console &console, const std::string &image, const std::string &file,
                       std::string_view contents, const std::string &output, bool dryRun,
                       const ImportOptions &options) {
    const Messages messages(console);
    romtext::ASCIIControl control(console.files);
    romtext::EditSession session(control);
    // Not const, because rows that the save turns out to shift are added to the report further
    // down.
    auto prepared = PrepareImport(session, image, file, contents, options);
    if (!prepared)
        return failedImport(messages, console, prepared.error(), file, image, Unwritten::Image);
    ImportReport &report = *prepared;
    messages.tell(Describe(report.journal, image));
    PrintTransliterated(console.err, report);
    // The dry run leaves after the checks of PrepareImport and before SaveAs, so a failure that
    // only saving can meet does not show in it.
    if (dryRun) {
        PrintChanges(console.out, report);
        messages.tell(NewImageDone(image, output, file, report.changes.size(), true));
        return ExitDone;
    }
    // Taken before the save, one text for each row in row order, so that the row number is the
    // index used below.
    std::vector<std::string> before;
    for (std::size_t row = 0; row < romtext::FieldCount; ++row)
        before.push_back(session.savedText(row));
    auto saved = session.SaveAs(output, romtext::IfChanged::Refuse);
    if (!saved) {
        // A save can fail in three ways: the image changed on disk, a field could not be written,
        // or a file operation failed. Only the last can give the usage status, when the output is
        // an input.
        if (const auto *changed = std::get_if<romtext::ChangedOnDisk>(&saved.error()))
            return messages.fail(Describe(*changed));
        if (const auto *error = std::get_if<romtext::FieldError>(&saved.error()))
            return messages.fail(NothingWritten(Describe(*error), Unwritten::Image));
        return messages.fail(std::get<romtext::FileError>(saved.error()));
    }
    for (romtext::RowText &shifted : saved->changed) {
        // A row listed as changed may still read the same, and is then not reported. The text is
        // moved out only after this comparison.
        if (shifted.text != before.at(shifted.row))
            report.shifted.push_back(
                Change{shifted.row, before.at(shifted.row), std::move(shifted.text)});
    }
    PrintChanges(console.out, report);
    messages.tell(NewImageDone(image, output, file, report.changes.size(), false));
    return ExitDone;
}

std::expected<bool, romtext::FileError> IsFieldList(romtext::FileAccess &files,
                                                    const std::string &path) {
    const std::string extension = lowerExtension(path);
    // The name decides before the file is opened, so a missing "list.csv" counts as a list here
    // and its error comes from the read that follows.
    if (path == "-" || extension == ".csv" || extension == ".po" || extension == ".json")
        return true;
    if (extension == ".smc" || extension == ".sfc" || extension == ".fic")
        return false;
    auto input = romtext::OpenForReading(files, path);
    if (!input)
        return std::unexpected(std::move(input.error()));
    // ReadListFile would refuse a file over this size, so it can only be taken as an image.
    if (input->size == 0 || input->size > MaxListSize)
        return false;
    // A file of 1000 bytes is read whole; of one of 524288 bytes only the first 65536 are.
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(input->size, SniffSize));
    if (auto read = romtext::ReadAt(input->file, 0, head); !read) {
        romtext::FileError error = std::move(read.error());
        // The error is given the path as the caller wrote it, for the message to name.
        error.path = path;
        return std::unexpected(std::move(error));
    }
    return std::ranges::find(head, std::uint8_t{0}) == head.end();
}

int MakePatch(const Console &console, const PatchRequest &request) {
    const Messages messages(console);
    const auto list = IsFieldList(console.files, request.second);
    if (!list)
        return messages.fail(list.error());
    PatchNames names{request.original, request.second, request.output, {}};
    if (*list) {
        // No edited image exists on this route, so the messages need a name made from the list and
        // the original.
        names.target = ListedImage(
            request.second == "-" ? std::string(StandardInput) : request.second, request.original);
        return patchFromList(console, request, names);
    }
    const auto made = romtext::MakePatchFile(console.files, formatFor(request), request.original,
                                             request.second, request.output);
    if (!made)
        return messages.fail(made.error(), names, Unwritten::Patch);
    for (const std::string &line : MadePatchLines(*made, names))
        messages.tell(line);
    return ExitDone;
}

int ApplyPatch(const Console &console, const std::string &image, const std::string &patch,
               const std::string &output, bool allowHeadered) {
    const Messages messages(console);
    if (const auto size = HeaderedSize(console.files, image); size && !allowHeadered)
        return messages.fail(HeaderedRefusal(image, *size, HeaderedUse::Apply));
    // The third name is the patch in both commands: the output of MakePatch, the input here. The
    // second stays empty, as no edited image is involved.
    const PatchNames names{image, {}, patch, output};
    const auto applied = romtext::ApplyPatchFile(console.files, image, patch, output);
    if (!applied)
        return messages.fail(applied.error(), names, Unwritten::Image);
    for (const std::string &line : AppliedPatchLines(*applied, names))
        messages.tell(line);
    return ExitDone;
}

int ShowDigests(const Console &console, const std::string &image) {
    const auto digests = romtext::ImageDigests(console.files, image);
    if (!digests)
        return Messages(console).fail(Describe(digests.error(), PatchNames{image, {}, {}, {}}) +
                                      '.');
    console.out << DigestLines(*digests) << std::flush;
    // A write error, such as a full disk, may show only once the stream is flushed, so the stream
    // is tested after that.
    return console.out ? ExitDone : Messages(console).fail(OutputFailed());
}

int PrintCodeTable(const Console &console) {
    // A copy, so that sorting by byte leaves the shared table in its own order.
    std::array<romtext::CodeEntry, romtext::CodeTableSize> entries = romtext::CodeTable;
    std::ranges::sort(entries, {}, &romtext::CodeEntry::byte);
    for (const romtext::CodeEntry &entry : entries) {
        // Room for two digits and the terminating zero; the format pads with a zero, so byte 0x0A
        // prints as "0A".
        std::array<char, 3> hex{};
        static_cast<void>(std::snprintf(hex.data(), hex.size(), "%02X", entry.byte));
        console.out << hex.data() << '=' << entry.character << '\n';
    }
    console.out << std::flush;
    return console.out ? ExitDone : Messages(console).fail(OutputFailed());
}

} // namespace cli

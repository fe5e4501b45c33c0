/*
 * Keeps a record beside an image of the bytes a field write will replace, and uses it to undo or
 * confirm a write that was cut off. EncodeJournal and DecodeJournal turn a Journal into bytes and
 * back through Writer and Reader. The calls go in the order Begin, field writes and a flush of the
 * image by the caller, then End. When a journal was left behind, SettleJournal compares its fields
 * with the image before writing a byte, then puts old bytes back or flushes the new ones, and
 * removes the journal last.
 */
#include "romtext/journal.h"

#include "patches/crc32.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace romtext {

namespace {

constexpr std::string_view Heading = "varnook journal\n";
constexpr std::uint32_t Version = 1;
constexpr std::string_view Suffix = ".varnook-journal";

class Writer {
public:
    void bytes(std::span<const std::uint8_t> data) {
        m_out.insert(m_out.end(), data.begin(), data.end());
    }
    void text(std::string_view data) {
        // Two bytes hold the length, so the text may be at most 65535 bytes long: number drops the
        // bits above its width.
        number(data.size(), 2);
        m_out.insert(m_out.end(), data.begin(), data.end());
    }
    // Lowest byte first, whatever the machine's own order: 258 in a width of 2 comes out as 02 01.
    void number(std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            m_out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    [[nodiscard]] std::vector<std::uint8_t> &out() { return m_out; }

private:
    std::vector<std::uint8_t> m_out;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in)
        : m_in(in) {}

    [[nodiscard]] std::optional<std::uint64_t> number(std::size_t width) {
        // m_at never passes the size, so the subtraction cannot wrap, whereas adding a huge count
        // to m_at could. A read that fails leaves m_at where it was.
        if (m_in.size() - m_at < width)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= static_cast<std::uint64_t>(m_in[m_at + i]) << (8 * i);
        m_at += width;
        return value;
    }
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> bytes(std::size_t count) {
        if (m_in.size() - m_at < count)
            return std::nullopt;
        std::vector<std::uint8_t> out(m_in.begin() + static_cast<std::ptrdiff_t>(m_at),
                                      m_in.begin() + static_cast<std::ptrdiff_t>(m_at + count));
        m_at += count;
        return out;
    }
    [[nodiscard]] bool done() const { return m_at == m_in.size(); }

private:
    std::span<const std::uint8_t> m_in;
    std::size_t m_at = 0;
};

std::uint32_t crcOf(std::span<const std::uint8_t> bytes) {
    return patches::crc32(0, bytes);
}

// Where the file name starts: 5 for "roms/game.sfc", 0 for "game.sfc", 1 for "/game.sfc".
// JournalFolder tells its three cases apart by this number.
std::size_t nameStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

} // namespace

std::string JournalPath(std::string_view imagePath) {
    const std::size_t name = nameStart(imagePath);
    return std::string(imagePath.substr(0, name)) + "." + std::string(imagePath.substr(name)) +
           std::string(Suffix);
}

std::string JournalFolder(std::string_view imagePath) {
    const std::size_t name = nameStart(imagePath);
    // No slash means the current folder. A slash only at the front means the root, where cutting
    // it off would leave an empty path.
    if (name == 0)
        return ".";
    return name == 1 ? std::string("/") : std::string(imagePath.substr(0, name - 1));
}

// Without fields and with an empty boot id this gives 46 bytes: heading 16, version 4, image size
// 8, text length 2, writer 8, count 4, checksum 4. A field adds 8 bytes and twice its length, so
// one of 3 bytes adds 14. DecodeJournal reads in the same order and must change along with this.
std::vector<std::uint8_t> EncodeJournal(const Journal &journal) {
    Writer out;
    out.bytes({reinterpret_cast<const std::uint8_t *>(Heading.data()), Heading.size()});
    out.number(Version, 4);
    out.number(static_cast<std::uint64_t>(journal.imageSize), 8);
    out.text(journal.bootId);
    out.number(static_cast<std::uint64_t>(journal.writer), 8);
    out.number(journal.entries.size(), 4);
    for (const JournalEntry &entry : journal.entries) {
        out.number(static_cast<std::uint32_t>(entry.position), 4);
        // One length serves both runs of bytes, so oldBytes must be as long as newBytes, or all
        // that follows would be read from the wrong place.
        out.number(entry.newBytes.size(), 4);
        out.bytes(entry.oldBytes);
        out.bytes(entry.newBytes);
    }
    out.number(crcOf(out.out()), 4);
    return std::move(out.out());
}

std::optional<Journal> DecodeJournal(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t CrcSize = 4;
    // Taking first and last from a span needs that many bytes to be there, and the heading
    // comparison needs a body at least as long as the heading.
    if (bytes.size() < Heading.size() + CrcSize || bytes.size() > JournalSizeLimit)
        return std::nullopt;
    const auto body = bytes.first(bytes.size() - CrcSize);
    Reader crc(bytes.last(CrcSize));
    // The checksum is compared before any field is believed. An empty optional equals no number,
    // so a failed read is refused too, here and at the version below.
    if (crc.number(CrcSize) != crcOf(body) ||
        !std::equal(Heading.begin(), Heading.end(), body.begin()))
        return std::nullopt;

    Reader in(body.subspan(Heading.size()));
    Journal journal;
    const auto version = in.number(4);
    const auto imageSize = in.number(8);
    const auto bootIdSize = in.number(2);
    if (version != Version || !imageSize || !bootIdSize ||
        *imageSize > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    journal.imageSize = static_cast<std::int64_t>(*imageSize);
    const auto bootId = in.bytes(*bootIdSize);
    const auto writer = in.number(8);
    const auto count = in.number(4);
    if (!bootId || !writer || !count)
        return std::nullopt;
    journal.bootId.assign(bootId->begin(), bootId->end());
    journal.writer = static_cast<std::int64_t>(*writer);

    std::int64_t end = 0; // the position after the last entry so far
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto position = in.number(4);
        const auto length = in.number(4);
        // Positions count from 1, so 0 is refused, and they must fit JournalEntry's signed 32
        // bits. An entry at 10 with 3 bytes sets end to 13: the next may start at 13, but at 12 it
        // would overlap.
        if (!position || !length || *length == 0 || *position == 0 ||
            *position > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
            static_cast<std::int64_t>(*position) < end)
            return std::nullopt;
        auto oldBytes = in.bytes(*length);
        auto newBytes = in.bytes(*length);
        if (!oldBytes || !newBytes)
            return std::nullopt;
        end = static_cast<std::int64_t>(*position + *length);
        journal.entries.push_back(JournalEntry{static_cast<std::int32_t>(*position),
                                               std::move(*oldBytes), std::move(*newBytes)});
    }
    if (!in.done())
        return std::nullopt;
    return journal;
}

namespace {

FieldError journalError(FieldFailure kind, const std::string &imagePath, int systemError = 0) {
    FieldError error;
    error.kind = kind;
    error.file = imagePath;
    error.systemError = systemError;
    return error;
}

// The folder of the image's journal, open to flush its names.
std::expected<OpenFile, FieldError> openFolder(FileAccess &files, const std::string &imagePath,
                                               FieldFailure kind) {
    // The descriptor serves for fsync alone: on Linux a new or removed name is sure to reach the
    // device through a flush of its folder, not of the file.
    auto folder = OpenFile::Open(files, JournalFolder(imagePath),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (!folder)
        return std::unexpected(journalError(kind, imagePath, folder.error().systemError));
    return std::move(*folder);
}

// Removes the journal and puts its removal on the device; errno's value when that fails.
int removeJournal(FileAccess &files, const std::string &imagePath, const OpenFile &folder) {
    // A journal already gone counts as removed, but the folder is still flushed, since an earlier
    // removal may not have reached the device.
    if (files.unlink(JournalPath(imagePath).c_str()) != 0 && errno != ENOENT)
        return errno;
    return files.fsync(folder.fd()) == 0 ? 0 : errno;
}

} // namespace

JournalFile::JournalFile(FileAccess &files, std::string imagePath, OpenFile folder)
    : m_files(files)
    , m_imagePath(std::move(imagePath))
    , m_folder(std::move(folder)) {}

std::expected<JournalFile, FieldError>
JournalFile::Begin(FileAccess &files, const std::string &imagePath, const Journal &journal) {
    auto folder = openFolder(files, imagePath, FieldFailure::JournalNotWritten);
    if (!folder)
        return std::unexpected(std::move(folder.error()));
    const std::string path = JournalPath(imagePath);
    // O_EXCL refuses a name that exists. That failure returns before the unlink further down, so
    // another command's journal is not deleted.
    auto file =
        OpenFile::Open(files, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (!file)
        return std::unexpected(
            journalError(FieldFailure::JournalNotWritten, imagePath, file.error().systemError));
    const std::vector<std::uint8_t> bytes = EncodeJournal(journal);
    int error = 0;
    // Contents first, then the name. The chain stops at the first step that fails, so errno is
    // that step's. A failed write without a system error becomes EIO, as 0 would pass for success
    // below.
    if (auto written =
            WriteAll(*file, {reinterpret_cast<const char *>(bytes.data()), bytes.size()});
        !written)
        error = written.error().systemError == 0 ? EIO : written.error().systemError;
    else if (files.fdatasync(file->fd()) != 0 || file->close() != 0 ||
             files.fsync(folder->fd()) != 0)
        error = errno;
    if (error != 0) {
        // What could not be made whole is no journal: without it no field is touched.
        static_cast<void>(files.unlink(path.c_str()));
        return std::unexpected(journalError(FieldFailure::JournalNotWritten, imagePath, error));
    }
    return JournalFile(files, imagePath, std::move(*folder));
}

// The image must be flushed before this call, which does not do it: once the journal is gone,
// nothing is left to undo a field with.
std::expected<void, FieldError> JournalFile::End() {
    if (const int error = removeJournal(m_files, m_imagePath, m_folder); error != 0)
        return std::unexpected(journalError(FieldFailure::JournalLeft, m_imagePath, error));
    return {};
}

std::expected<void, FieldError> PutBack(const ImageHold &hold, const Journal &journal) {
    // Stops at the first write that fails. It can be run again from the start, as it writes the
    // same old bytes, so the journal must stay until it succeeds.
    for (const JournalEntry &entry : journal.entries) {
        if (auto put = hold.Write(entry.position, entry.oldBytes); !put)
            return put;
    }
    return hold.Flush();
}

bool JournalStands(FileAccess &files, const std::string &imagePath) {
    struct stat status {};
    return files.lstat(JournalPath(imagePath).c_str(), &status) == 0 || errno != ENOENT;
}

std::expected<std::vector<std::int32_t>, FieldError> SettleJournal(const ImageHold &hold) {
    FileAccess &files = hold.files();
    const std::string &imagePath = hold.path();
    const auto fail = [&](FieldFailure kind, int error = 0) {
        return std::unexpected(journalError(kind, imagePath, error));
    };
    struct stat status {};
    if (files.lstat(JournalPath(imagePath).c_str(), &status) != 0)
        return errno == ENOENT ? std::expected<std::vector<std::int32_t>, FieldError>()
                               : fail(FieldFailure::JournalLeft, errno);
    // lstat describes a symbolic link itself, so a link, folder or pipe at this name is refused
    // before anything opens it.
    if (!S_ISREG(status.st_mode))
        return fail(FieldFailure::JournalNotOfThisImage);
    const auto bytes = ReadFile(files, JournalPath(imagePath), JournalSizeLimit);
    if (!bytes) {
        return bytes.error().kind == FileError::Kind::TooLarge
                   ? fail(FieldFailure::JournalNotOfThisImage)
                   : fail(FieldFailure::JournalLeft, bytes.error().systemError);
    }
    // Opened before the image may be written, so that a folder that cannot be opened stops the
    // work with nothing changed.
    auto folder = openFolder(files, imagePath, FieldFailure::JournalLeft);
    if (!folder)
        return std::unexpected(std::move(folder.error()));
    const auto journal =
        DecodeJournal({reinterpret_cast<const std::uint8_t *>(bytes->data()), bytes->size()});
    // A journal that does not read whole was cut off while it was written, before any field.
    if (!journal) {
        if (const int error = removeJournal(files, imagePath, *folder); error != 0)
            return fail(FieldFailure::JournalLeft, error);
        return {};
    }
    // Its writer may still be at work: this command's own process never is, for no journal of
    // its own outlives its write but one whose putting back failed.
    if (journal->bootId == files.bootId() && journal->writer != files.processId() &&
        files.processRuns(journal->writer)) {
        // The boot id had to match as well: after another boot the same process id may belong to
        // an unrelated process.
        FieldError running = journalError(FieldFailure::JournalOfRunningWriter, imagePath);
        running.process = journal->writer;
        return std::unexpected(std::move(running));
    }
    if (journal->imageSize != hold.size())
        return fail(FieldFailure::JournalNotOfThisImage);

    std::vector<std::int32_t> changed; // fields that hold any of their new bytes
    bool done = true;                  // every field holds its new bytes
    for (const JournalEntry &entry : journal->entries) {
        // The last position is inclusive: a field at 10 with 3 bytes ends at 12 and just fits an
        // image of 12 bytes.
        const std::int64_t last =
            std::int64_t{entry.position} + static_cast<std::int64_t>(entry.newBytes.size()) - 1;
        if (last > hold.size())
            return fail(FieldFailure::JournalNotOfThisImage);
        const auto now = hold.Read(entry.position, static_cast<std::int32_t>(last));
        if (!now)
            return fail(FieldFailure::JournalLeft, now.error().systemError);
        // A field may be half written: with old bytes 01 02 03 and new ones 0A 0B 0C, an image
        // holding 0A 02 03 passes, while a 07 in any place is refused. The outer loop ends before
        // the first write, so a refusal at a late entry leaves the earlier fields alone.
        for (std::size_t i = 0; i < now->size(); ++i) {
            if ((*now)[i] != entry.oldBytes[i] && (*now)[i] != entry.newBytes[i])
                return fail(FieldFailure::JournalNotOfThisImage);
        }
        done = done && *now == entry.newBytes;
        if (*now != entry.oldBytes)
            changed.push_back(entry.position);
    }
    // A write cut off before it ended is undone whole: every field it touched gets its old bytes.
    // One cut off after its last field write but before its flush is done, but its new bytes may
    // still be only in the page cache: they reach the device before the journal goes, or a power
    // cut after the journal's removal could lose them with nothing left to mend the image.
    if (done) {
        // The new bytes stay, so no field is reported as put back.
        changed.clear();
        if (auto flushed = hold.Flush(); !flushed)
            return fail(FieldFailure::JournalLeft, flushed.error().systemError);
    } else if (auto putBack = PutBack(hold, *journal); !putBack) {
        return fail(FieldFailure::JournalLeft, putBack.error().systemError);
    }
    // Comes last: a cut before this point leaves the journal in place, and the next run can do the
    // same work over.
    if (const int error = removeJournal(files, imagePath, *folder); error != 0)
        return fail(FieldFailure::JournalLeft, error);
    return changed;
}

} // namespace romtext

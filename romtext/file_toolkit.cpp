/*
 * Reads and writes whole files through the FileAccess seam, turning errno into a FileError as soon
 * as a call fails. The read, write and copy helpers loop over short counts and EINTR, and NewFile
 * builds on them. planFor follows the target's links and chooses between replacing a file and
 * writing directly; Begin opens the folder and makes a hidden temporary file, Write fills it, and
 * Commit flushes, closes, renames and syncs the folder in that order. Moves leave a descriptor of
 * -1 and no temporary path behind, so discard can run at any stage, and a NewFile dropped before
 * Commit takes its temporary file with it.
 */
#include "romtext/file_toolkit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace romtext {

namespace {

using Kind = FileError::Kind;

// As many links as Linux follows in one path before it gives up with ELOOP.
constexpr int MaxLinks = 40;

// How many names a new temporary file tries before it gives up: each clash means another process
// made that very name since the last try.
constexpr int MaxNameTries = 100;

// ReadAll asks for this much at a time: a field list is far smaller, an image a few pieces.
constexpr std::size_t ReadPiece = std::size_t{64} * 1024;

// Takes the errno by value, so a caller's reading of it is settled before a string is moved or a
// descriptor closed. The field left keeps its default, AsItWas; NewFile::error and Commit change
// it where a target was touched.
FileError errorOf(Kind kind, std::string path, int systemError = 0) {
    FileError error;
    error.kind = kind;
    error.path = std::move(path);
    error.systemError = systemError;
    return error;
}

// The std::unexpected converts to a std::expected of whatever value type the calling function
// returns, so one helper serves them all.
std::unexpected<FileError> failure(Kind kind, std::string path, int systemError = 0) {
    return std::unexpected(errorOf(kind, std::move(path), systemError));
}

// A hidden name for a temporary file beside the one named name: ".name.xxxxxx", the name cut so
// that the whole stays within what a folder takes. The six characters change with every call.
std::string hiddenNameFor(const std::string &name) {
    static std::atomic<std::uint64_t> calls{0};
    constexpr std::string_view Characters = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr std::size_t Suffix = 6;
    // The clock and process id tell processes apart, and the counter tells apart calls that fall
    // in the same clock tick. A clash is still possible, which is why makeTemporary relies on
    // O_EXCL and not on this name being unique.
    std::uint64_t mixed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32U) ^
        (calls.fetch_add(1) * 0x9E3779B97F4A7C15U);
    // The 2 stands for the two dots. With a NAME_MAX of 255 the name keeps at most 247 bytes, and
    // 1 + 247 + 1 + 6 makes 255 again.
    std::string hidden = "." + name.substr(0, NAME_MAX - Suffix - 2) + ".";
    // Takes base-36 digits from the low end of the number, so six of them give 36^6, about 2.2
    // billion, names.
    for (std::size_t i = 0; i < Suffix; ++i) {
        hidden += Characters[mixed % Characters.size()];
        mixed /= Characters.size();
    }
    return hidden;
}

// A new hidden file beside finalPath, made with O_EXCL so that it is this call's alone, under
// another name after a clash; its descriptor and path, or the system's error.
struct Temporary {
    OpenFile file;
    std::string path;
};

// The file is made in finalPath's own folder because rename(2) cannot move a file from one file
// system to another. The mode 0666 is cut by the umask, which is what a brand-new target ends up
// with; Begin replaces it when an old file exists.
std::expected<Temporary, int> makeTemporary(FileAccess &files,
                                            const std::filesystem::path &finalPath) {
    for (int tries = 1;; ++tries) {
        std::string path =
            (finalPath.parent_path() / hiddenNameFor(finalPath.filename().string())).string();
        auto file =
            OpenFile::Open(files, path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (file)
            return Temporary{std::move(*file), std::move(path)};
        // A clash is the one failure another name can cure. Others, such as EACCES or ENOSPC,
        // would meet the next name too and are returned at once.
        if (file.error().systemError != EEXIST || tries == MaxNameTries)
            return std::unexpected(file.error().systemError);
    }
}

// Where the links at path lead: the first name that is no link, with its status, or no status
// when nothing is there. A relative link goes on from the folder the link is in.
struct LinkEnd {
    std::string path;
    std::optional<struct stat> status;
};

// Walks the links by hand because stat gives the final file's status but not its name, and the
// rename needs the name. Only links in the last part of the path are resolved here; the kernel
// follows those in its folders. The loop makes up to 41 lookups, so a chain of 40 links still
// reaches its end and a 41st link gives ELOOP.
std::expected<LinkEnd, int> followLinks(FileAccess &files, std::string path) {
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        struct stat status {};
        if (files.lstat(path.c_str(), &status) != 0)
            return errno == ENOENT ? std::expected<LinkEnd, int>(LinkEnd{std::move(path), {}})
                                   : std::unexpected(errno);
        if (!S_ISLNK(status.st_mode))
            return LinkEnd{std::move(path), status};
        std::array<char, PATH_MAX> text{};
        const ssize_t length = files.readlink(path.c_str(), text.data(), text.size());
        if (length < 0)
            return std::unexpected(errno);
        // readlink cuts a long text silently, so a full buffer may hold a cut path. Following that
        // could lead to another file, so it counts as too long.
        if (static_cast<std::size_t>(length) == text.size())
            return std::unexpected(ENAMETOOLONG);
        const std::filesystem::path link(
            std::string(text.data(), static_cast<std::size_t>(length)));
        // A link /a/b/link holding ../c becomes /a/b/../c. The ".." is left for the kernel to
        // resolve: removing it as text would give the wrong folder if b were itself a link.
        path = link.is_absolute() ? link.string()
                                  : (std::filesystem::path(path).parent_path() / link).string();
    }
    return std::unexpected(ELOOP);
}

// What Begin found at a target.
struct Plan {
    bool direct;                         // written directly, not replaced
    std::string finalPath;               // the file the rename replaces
    std::optional<struct stat> existing; // that file's status, when it exists
};

// Looks at the target twice: stat tells which file the system reaches through it, and followLinks
// which name that file has. The two can disagree under /proc, and only a regular file on which
// both agree, or a name where nothing exists yet, is planned for replacing.
std::expected<Plan, FileError> planFor(FileAccess &files, const std::string &target,
                                       std::span<const InputFile> inputs) {
    const auto inputNamed = [&](const struct stat &status) -> const InputFile * {
        const auto found = std::ranges::find(inputs, IdentityOf(status), &InputFile::identity);
        return found == inputs.end() ? nullptr : &*found;
    };
    const auto sameAs = [&](const InputFile &input) {
        FileError error = errorOf(Kind::SameFileAsInput, target);
        error.input = input.path;
        return std::unexpected(std::move(error));
    };

    struct stat named {};
    // ENOENT is no failure here: the target may be new, or a dangling link whose end followLinks
    // will find.
    const bool exists = files.stat(target.c_str(), &named) == 0;
    if (!exists && errno != ENOENT)
        return failure(Kind::CannotCreate, target, errno);
    if (exists) {
        // Compared by device and inode before the type is looked at, so an input reached through a
        // hard link, another path or a symbolic link is caught, and so is a device or pipe used on
        // both sides.
        if (const InputFile *input = inputNamed(named))
            return sameAs(*input);
        if (S_ISDIR(named.st_mode))
            return failure(Kind::IsDirectory, target);
        // Renaming over a pipe or device would put a regular file where it stood, so it is written
        // through instead.
        if (!S_ISREG(named.st_mode))
            return Plan{true, target, std::nullopt};
    }

    auto end = followLinks(files, target);
    if (!end)
        return failure(Kind::CannotCreate, target, end.error());
    const std::string name = std::filesystem::path(end->path).filename().string();
    // A path such as new/ has no last name, and "." or ".." names a folder, so there is no file
    // name to build the temporary one from or to rename onto.
    if (name.empty() || name == "." || name == "..")
        return failure(Kind::CannotCreate, target, EISDIR);
    // Nothing at the links' end: a new file there, unless the path itself names a file, which then
    // has no name of its own to replace (as /proc's links to a deleted file) and is written
    // directly.
    const std::optional<struct stat> &found = end->status;
    if (!found)
        return Plan{exists, std::move(end->path), std::nullopt};
    // The file at the links' end may not be the one stat reached, so it is checked against the
    // inputs as well.
    if (const InputFile *input = inputNamed(*found))
        return sameAs(*input);
    // When stat reached one file and the name at the links' end belongs to another, a rename would
    // replace an unrelated file. Differing identities therefore lead to a direct write through the
    // target itself.
    const bool replaceable =
        S_ISREG(found->st_mode) && (!exists || IdentityOf(named) == IdentityOf(*found));
    return Plan{!replaceable, std::move(end->path), found};
}

} // namespace

OpenFile::OpenFile(FileAccess &files, int fd, std::string path)
    : m_files(files)
    , m_fd(fd)
    , m_path(std::move(path)) {}

// The source is left with -1, so its destructor closes nothing. m_owned is carried over, or a
// borrowed descriptor would be closed once Borrow's result had been moved.
OpenFile::OpenFile(OpenFile &&other) noexcept
    : m_files(other.m_files)
    , m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_owned(other.m_owned) {}

OpenFile::~OpenFile() {
    if (m_fd >= 0 && m_owned)
        static_cast<void>(m_files.close(m_fd));
}

std::expected<OpenFile, FileError> OpenFile::Open(FileAccess &files, std::string path, int flags,
                                                  mode_t mode) {
    int fd = files.open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR)
        fd = files.open(path.c_str(), flags, mode);
    if (fd < 0) {
        // The access mode is a field of its own within the flags, not a single bit, so it is
        // masked out before the comparison.
        const bool reading = (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0;
        return failure(reading ? Kind::CannotOpen : Kind::CannotCreate, std::move(path), errno);
    }
    return OpenFile(files, fd, std::move(path));
}

OpenFile OpenFile::Borrow(FileAccess &files, int fd, std::string path) {
    OpenFile borrowed(files, fd, std::move(path));
    borrowed.m_owned = false;
    return borrowed;
}

int OpenFile::close() {
    // The descriptor is forgotten before the result is known. Linux frees the number even when
    // close fails, and a second close from the destructor could hit a file opened since under the
    // same number.
    const int fd = std::exchange(m_fd, -1);
    return m_owned ? m_files.close(fd) : 0;
}

// Asks until a read returns 0 and does not rely on the file's size, so it works on pipes too. The
// limit is checked after each piece: at most one piece beyond it is held in memory, and a file of
// exactly limit bytes passes.
std::expected<std::string, FileError> ReadAll(const OpenFile &file, std::size_t limit) {
    std::string contents;
    for (;;) {
        const std::size_t had = contents.size();
        ssize_t got = 0;
        int readError = 0;
        // Room for the next piece that is not filled with zeros first: the read fills what it
        // gets, and the rest is cut off again.
        contents.resize_and_overwrite(had + ReadPiece, [&](char *buffer, std::size_t) {
            // The lambda returns the length to keep. After a failed read that is the old length,
            // so an EINTR retry goes on from the same contents. errno is saved right here, before
            // the string's own work can change it.
            got = file.files().read(file.fd(), buffer + had, ReadPiece);
            readError = errno;
            return had + (got > 0 ? static_cast<std::size_t>(got) : 0);
        });
        if (got < 0 && readError == EINTR)
            continue;
        if (got < 0)
            return failure(Kind::CannotRead, file.path(), readError);
        if (contents.size() > limit) {
            FileError error = errorOf(Kind::TooLarge, file.path());
            error.limit = limit;
            return std::unexpected(std::move(error));
        }
        if (got == 0)
            return contents;
    }
}

std::expected<void, FileError> WriteAll(const OpenFile &file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = file.files().write(file.fd(), bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, and trying again could loop for ever, so it
        // fails with systemError 0.
        if (wrote <= 0)
            return failure(Kind::CannotWrite, file.path(), wrote < 0 ? errno : 0);
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

std::expected<void, FileError> ReadAt(const OpenFile &file, std::uint64_t offset,
                                      std::span<std::uint8_t> buffer) {
    while (!buffer.empty()) {
        const ssize_t got =
            file.files().pread(file.fd(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A count of 0 means the file ended before the buffer was full. Bytes read up to then stay
        // in the buffer, so its contents count only on success.
        if (got <= 0)
            return failure(Kind::CannotRead, file.path(), got < 0 ? errno : 0);
        buffer = buffer.subspan(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return {};
}

std::expected<void, FileError> WriteAt(const OpenFile &file, std::uint64_t offset,
                                       std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote =
            file.files().pwrite(file.fd(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return failure(Kind::CannotWrite, file.path(), wrote < 0 ? errno : 0);
        bytes = bytes.subspan(static_cast<std::size_t>(wrote));
        offset += static_cast<std::uint64_t>(wrote);
    }
    return {};
}

std::expected<OpenInput, FileError> OpenForReading(FileAccess &files, std::string path) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The type is then checked on the open descriptor, so the
    // file checked is the file read, even if the path is changed in between.
    auto file = OpenFile::Open(files, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (!file)
        return std::unexpected(std::move(file.error()));
    struct stat status {};
    if (files.fstat(file->fd(), &status) != 0)
        return failure(Kind::CannotRead, std::move(path), errno);
    if (S_ISDIR(status.st_mode))
        return failure(Kind::IsDirectory, std::move(path));
    if (!S_ISREG(status.st_mode))
        return failure(Kind::NotRegularFile, std::move(path));
    return OpenInput{std::move(*file), static_cast<std::uint64_t>(status.st_size),
                     IdentityOf(status)};
}

std::expected<void, FileError> CopyBytes(const OpenFile &from, const OpenFile &to,
                                         std::uint64_t count) {
    FileAccess &files = from.files();
    const auto total = static_cast<off_t>(count);
    off_t in = 0; // copy_file_range moves both on by what it copied
    off_t out = 0;
    while (in < total) {
        const ssize_t moved = files.copy_file_range(from.fd(), &in, to.fd(), &out,
                                                    static_cast<std::size_t>(total - in), 0);
        if (moved < 0 && errno == EINTR)
            continue;
        // A failure or a count of 0 is not reported here. The loop below resumes at the same byte,
        // and its plain reads and writes find the error if there is one.
        if (moved <= 0)
            break;
    }
    // Empty when the kernel has moved everything. Otherwise, with 100000 bytes left, the buffer
    // holds 65536 and the loop copies 65536 and then 34464 bytes.
    std::vector<std::uint8_t> piece(std::min(ReadPiece, static_cast<std::size_t>(total - in)));
    while (in < total) {
        const std::span<std::uint8_t> part =
            std::span(piece).first(std::min(piece.size(), static_cast<std::size_t>(total - in)));
        if (auto read = ReadAt(from, static_cast<std::uint64_t>(in), part); !read)
            return read;
        // The one offset serves both files, since both copies began at 0 and in and out move on
        // together.
        if (auto written = WriteAt(to, static_cast<std::uint64_t>(in), part); !written)
            return written;
        in += static_cast<off_t>(part.size());
    }
    return {};
}

std::expected<std::string, FileError> ReadFile(FileAccess &files, const std::string &path,
                                               std::size_t limit) {
    // Without O_NONBLOCK, unlike OpenForReading: a FIFO is accepted here, and the open waits for
    // its writer.
    const auto file = OpenFile::Open(files, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (!file)
        return std::unexpected(file.error());
    struct stat status {};
    if (files.fstat(file->fd(), &status) != 0)
        return failure(Kind::CannotRead, path, errno);
    // A directory opens for reading without complaint and would fail at the first read, so it is
    // told apart here to get its own kind of error.
    if (S_ISDIR(status.st_mode))
        return failure(Kind::IsDirectory, path, 0);
    // A descriptor that only read loses nothing when its close fails.
    return ReadAll(*file, limit);
}

NewFile::NewFile(std::string target, std::string finalPath, OpenFile file,
                 std::optional<std::string> temporary, OpenFile folder)
    : m_target(std::move(target))
    , m_finalPath(std::move(finalPath))
    , m_direct(!temporary)
    , m_file(std::move(file))
    , m_temporary(std::move(temporary))
    , m_folder(std::move(folder)) {}

// A moved-from optional still holds a value, so m_temporary is exchanged for nullopt. Otherwise
// the source's destructor would still try to unlink a file that is no longer its own.
NewFile::NewFile(NewFile &&other) noexcept
    : m_target(std::move(other.m_target))
    , m_finalPath(std::move(other.m_finalPath))
    , m_direct(other.m_direct)
    , m_file(std::move(other.m_file))
    , m_temporary(std::exchange(other.m_temporary, std::nullopt))
    , m_folder(std::move(other.m_folder)) {}

NewFile::~NewFile() {
    discard();
}

std::expected<NewFile, FileError> NewFile::Begin(FileAccess &files, std::string target,
                                                 std::span<const InputFile> inputs,
                                                 OtherTargets others) {
    auto plan = planFor(files, target, inputs);
    if (!plan)
        return std::unexpected(std::move(plan.error()));
    if (plan->direct && others == OtherTargets::Refuse)
        return failure(Kind::NotRegularFile, std::move(target));
    if (plan->direct) {
        // Opens the target as named, not the links' end, which may be missing or another file.
        // There is no O_CREAT, so a target that has vanished since planFor gives an error and not
        // a new file.
        auto file = OpenFile::Open(files, target, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (!file)
            return std::unexpected(std::move(file.error()));
        std::string finalPath = std::move(plan->finalPath);
        return NewFile(std::move(target), std::move(finalPath), std::move(*file), std::nullopt,
                       OpenFile(files, -1));
    }

    // The folder first, so that nothing is made in one whose new names cannot be flushed.
    const std::filesystem::path finalPath(plan->finalPath);
    const std::string folderPath = finalPath.parent_path().string();
    // A bare file name has no folder part, and the empty path would not open, so the current
    // folder stands in for it.
    auto folder = OpenFile::Open(files, folderPath.empty() ? "." : folderPath,
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!folder)
        return failure(Kind::CannotCreate, std::move(target), folder.error().systemError);
    auto temporary = makeTemporary(files, finalPath);
    if (!temporary)
        return failure(Kind::CannotCreate, std::move(target), temporary.error());
    const int fd = temporary->file.fd();
    // Built before the owner and mode are set, so that an early return below destroys it and with
    // it the temporary file.
    NewFile made(target, plan->finalPath, std::move(temporary->file), std::move(temporary->path),
                 std::move(*folder));

    if (const std::optional<struct stat> &existing = plan->existing) {
        const struct stat &old = *existing;
        struct stat now {};
        if (files.fstat(fd, &now) != 0)
            return std::unexpected(made.error(Kind::CannotCreate, errno));
        // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
        if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            files.fchown(fd, old.st_uid, old.st_gid) != 0) {
            FileError failed = made.error(Kind::CannotKeepOwner, errno);
            failed.owner = old.st_uid;
            failed.group = old.st_gid;
            return std::unexpected(std::move(failed));
        }
        // The mask drops the file type bits: 0100640 becomes 0640. fchmod ignores the umask, so
        // the old permissions arrive exactly.
        if (files.fchmod(fd, old.st_mode & 07777) != 0) {
            FileError failed = made.error(Kind::CannotKeepMode, errno);
            failed.mode = old.st_mode & 07777;
            return std::unexpected(std::move(failed));
        }
    }
    return made;
}

// Uses m_direct and not m_temporary, which Commit and discard empty, so the answer stays the same
// through the object's life.
FileError NewFile::error(FileError::Kind kind, int systemError) const {
    FileError failed = errorOf(kind, m_target, systemError);
    if (m_direct)
        failed.left = FileError::Left::PartWritten;
    return failed;
}

std::expected<void, FileError> NewFile::Write(std::string_view bytes) const {
    auto written = WriteAll(m_file, bytes);
    // WriteAll names the path the descriptor was opened with, which may be the hidden temporary
    // one. The error is built anew so that it names the caller's target and tells what was left
    // there.
    if (!written)
        return std::unexpected(error(Kind::CannotWrite, written.error().systemError));
    return {};
}

std::expected<void, FileError> NewFile::Commit() {
    // The error is complete before discard runs, because the close and unlink in there may
    // overwrite errno.
    const auto failed = [&](Kind kind, int systemError) {
        FileError failure = error(kind, systemError);
        if (kind == Kind::CannotSyncFolder)
            failure.left = FileError::Left::NewFileInPlace;
        discard();
        return std::unexpected(std::move(failure));
    };
    if (m_file.fd() < 0)
        return failed(Kind::CannotWrite, EBADF);
    FileAccess &files = m_file.files();
    if (!m_temporary)
        return m_file.close() == 0 ? std::expected<void, FileError>()
                                   : failed(Kind::CannotWrite, errno);
    // Flushed before the rename: otherwise a crash could leave the target's name on a file whose
    // data never reached the device, with the old contents gone.
    if (files.fdatasync(m_file.fd()) != 0)
        return failed(Kind::CannotFlush, errno);
    // Closed before the rename as well, so that a write error reported only at close still finds
    // the old file in place.
    if (m_file.close() != 0)
        return failed(Kind::CannotWrite, errno);
    if (files.rename(m_temporary->c_str(), m_finalPath.c_str()) != 0)
        return failed(Kind::CannotRename, errno);
    // The hidden name is gone once the rename succeeds. Clearing it keeps discard from unlinking
    // whatever might bear that name later.
    m_temporary.reset();
    if (files.fsync(m_folder.fd()) != 0)
        return failed(Kind::CannotSyncFolder, errno);
    discard();
    return {};
}

// Can be called repeatedly, as Commit and then the destructor do, because each step leaves behind
// a state that the next call skips. Failures are dropped, since the caller already has its result
// or is giving the file up.
void NewFile::discard() {
    FileAccess &files = m_file.files();
    if (m_file.fd() >= 0)
        static_cast<void>(m_file.close());
    if (m_temporary) {
        while (files.unlink(m_temporary->c_str()) != 0 && errno == EINTR) {
        }
        m_temporary.reset();
    }
    // A folder opened only to flush its names loses nothing when its close fails.
    if (m_folder.fd() >= 0)
        static_cast<void>(m_folder.close());
}

std::expected<void, FileError> WriteNewFile(FileAccess &files, std::string target,
                                            std::string_view bytes,
                                            std::span<const InputFile> inputs) {
    auto file = NewFile::Begin(files, std::move(target), inputs);
    if (!file)
        return std::unexpected(std::move(file.error()));
    // Returning here destroys the NewFile, which removes the temporary file and leaves a replaced
    // target untouched.
    if (auto written = file->Write(bytes); !written)
        return written;
    return file->Commit();
}

} // namespace romtext

#include "romtext/file_toolkit.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace romtext {

namespace {

using Kind = FileError::Kind;

// ReadAll asks for this much at a time: a field list is far smaller, an image a few pieces.
constexpr std::size_t ReadPiece = std::size_t{64} * 1024;

FileError errorOf(Kind kind, std::string path, int systemError = 0) {
    FileError error;
    error.kind = kind;
    error.path = std::move(path);
    error.systemError = systemError;
    return error;
}

std::unexpected<FileError> failure(Kind kind, std::string path, int systemError = 0) {
    return std::unexpected(errorOf(kind, std::move(path), systemError));
}

} // namespace

OpenFile::OpenFile(FileAccess &files, int fd, std::string path)
    : m_files(files)
    , m_fd(fd)
    , m_path(std::move(path)) {}

OpenFile::OpenFile(OpenFile &&other) noexcept
    : m_files(other.m_files)
    , m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path)) {}

OpenFile::~OpenFile() {
    if (m_fd >= 0)
        static_cast<void>(m_files.close(m_fd));
}

std::expected<OpenFile, FileError> OpenFile::Open(FileAccess &files, std::string path, int flags,
                                                  mode_t mode) {
    int fd = files.open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR)
        fd = files.open(path.c_str(), flags, mode);
    if (fd < 0) {
        const bool reading = (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0;
        return failure(reading ? Kind::CannotOpen : Kind::CannotCreate, std::move(path), errno);
    }
    return OpenFile(files, fd, std::move(path));
}

int OpenFile::close() {
    return m_files.close(std::exchange(m_fd, -1));
}

std::expected<std::string, FileError> ReadAll(const OpenFile &file, std::size_t limit) {
    std::string contents;
    for (;;) {
        const std::size_t had = contents.size();
        contents.resize(had + ReadPiece);
        const ssize_t got = file.files().read(file.fd(), contents.data() + had, ReadPiece);
        if (got < 0 && errno == EINTR) {
            contents.resize(had);
            continue;
        }
        if (got < 0)
            return failure(Kind::CannotRead, file.path(), errno);
        contents.resize(had + static_cast<std::size_t>(got));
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
        if (wrote <= 0)
            return failure(Kind::CannotWrite, file.path(), wrote < 0 ? errno : 0);
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

std::expected<std::string, FileError> ReadFile(FileAccess &files, const std::string &path,
                                               std::size_t limit) {
    const auto file = OpenFile::Open(files, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (!file)
        return std::unexpected(file.error());
    struct stat status {};
    if (files.fstat(file->fd(), &status) != 0)
        return failure(Kind::CannotRead, path, errno);
    if (S_ISDIR(status.st_mode))
        return failure(Kind::IsDirectory, path, 0);
    // A descriptor that only read loses nothing when its close fails.
    return ReadAll(*file, limit);
}

} // namespace romtext

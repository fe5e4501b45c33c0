/*
 * Answers file calls for one path from a byte vector and hands other paths, and descriptors in the
 * folder's number range, to an in-memory folder. Calls by path compare the string exactly, calls
 * by descriptor look at the number first. read and write are pread and pwrite at the descriptor's
 * own offset, and copy_file_range ends in pwrite, so among these calls only pwrite and ftruncate
 * change the bytes. Both tell noteWrite, which gathers the touched range and whether a lock was
 * held; a flush clears only the unflushed mark.
 */
#include "memory_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace romtext::fuzzing {

namespace {

int failWith(int error) {
    errno = error;
    return -1;
}

} // namespace

namespace {

// The folder a path names its file in.
std::string folderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    // "/fuzz/game.smc" gives "/fuzz". In "/game.smc" the slash is at 0, where substr would give an
    // empty string, so the root is named instead.
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

} // namespace

// The folder is worked out from m_path because path has already been moved from, which needs
// m_path to stay declared before m_folder.
MemoryFile::MemoryFile(std::string path)
    : m_path(std::move(path))
    , m_folder(folderOf(m_path), FolderDescriptors) {}

bool MemoryFile::inFolder(int fd) {
    // A negative number falls on the file's side, where no open descriptor matches it.
    return fd >= FolderDescriptors;
}

// Descriptors still open stay open over the new bytes; the numbering then goes on, since starting
// again at 3 could meet a number in use.
void MemoryFile::reset(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
    m_bytes.assign(head.begin(), head.end());
    m_bytes.insert(m_bytes.end(), tail.begin(), tail.end());
    forgetWrites();
    m_wroteUnlocked = false;
    m_wroteUnflushed = false;
    // A new disk, so that nothing one input left in the folder reaches the next.
    m_folder = testing::MemoryDisk(folderOf(m_path), FolderDescriptors);
    // Numbered afresh for each input, so that the file's never reach its folder's.
    if (m_open.empty())
        m_nextFd = 3;
}

void MemoryFile::forgetWrites() {
    // Only the range is cleared: a write without the lock stays on record until reset.
    m_firstWritten = 0;
    m_endWritten = 0;
}

int MemoryFile::open(const char *path, int flags, mode_t mode) {
    if (m_path != path)
        return m_folder.open(path, flags, mode);
    if ((flags & O_CREAT) != 0 || (flags & O_TRUNC) != 0)
        return failWith(EPERM);
    // Each open has its own number and an offset starting at 0, so two descriptors on the file
    // move and lock separately.
    const int fd = m_nextFd++;
    m_open.emplace(fd, Descriptor{flags, 0});
    return fd;
}

void MemoryFile::describe(struct stat *status) const {
    *status = {};
    status->st_dev = identity().device;
    status->st_ino = identity().inode;
    status->st_mode = S_IFREG | m_mode;
    status->st_nlink = 1;
    status->st_uid = m_owner;
    status->st_gid = m_group;
    status->st_size = static_cast<off_t>(m_bytes.size());
}

int MemoryFile::fstat(int fd, struct stat *status) {
    if (inFolder(fd))
        return m_folder.fstat(fd, status);
    if (!m_open.contains(fd))
        return failWith(EBADF);
    describe(status);
    return 0;
}

int MemoryFile::stat(const char *path, struct stat *status) {
    if (m_path != path)
        return m_folder.stat(path, status);
    describe(status);
    return 0;
}

int MemoryFile::lstat(const char *path, struct stat *status) {
    return stat(path, status);
}

ssize_t MemoryFile::readlink(const char *path, char *buffer, std::size_t size) {
    if (m_path != path)
        return m_folder.readlink(path, buffer, size);
    // The file is no symbolic link, which readlink reports as EINVAL.
    return failWith(EINVAL);
}

// Callers name the one access mode that cannot do the transfer, O_WRONLY for reading and O_RDONLY
// for writing, so O_RDWR passes both. The mask keeps other open flags out of the comparison.
int MemoryFile::refusal(int fd, int refusedMode, off_t offset) const {
    const auto found = m_open.find(fd);
    if (found == m_open.end() || (found->second.flags & O_ACCMODE) == refusedMode)
        return EBADF;
    return offset < 0 ? EINVAL : 0;
}

ssize_t MemoryFile::read(int fd, void *buffer, std::size_t count) {
    if (inFolder(fd))
        return m_folder.read(fd, buffer, count);
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return failWith(EBADF);
    // pread checks the access mode. The offset moves only by what was read: 8 bytes at a time from
    // a 10-byte file give 8, 2, then 0.
    const ssize_t done = pread(fd, buffer, count, found->second.offset);
    if (done > 0)
        found->second.offset += done;
    return done;
}

ssize_t MemoryFile::write(int fd, const void *buffer, std::size_t count) {
    if (inFolder(fd))
        return m_folder.write(fd, buffer, count);
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return failWith(EBADF);
    const ssize_t done = pwrite(fd, buffer, count, found->second.offset);
    if (done > 0)
        found->second.offset += done;
    return done;
}

ssize_t MemoryFile::pread(int fd, void *buffer, std::size_t count, off_t offset) {
    if (inFolder(fd))
        return m_folder.pread(fd, buffer, count, offset);
    if (const int error = refusal(fd, O_WRONLY, offset); error != 0)
        return failWith(error);
    const auto from = static_cast<std::size_t>(offset);
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (from >= m_bytes.size())
        return 0;
    const std::size_t done = std::min(count, m_bytes.size() - from);
    std::memcpy(buffer, m_bytes.data() + from, done);
    return static_cast<ssize_t>(done);
}

void MemoryFile::noteWrite(off_t offset, off_t end) {
    // An exclusive lock on any descriptor counts, not just the writing one. Once set, the mark
    // stays through later locked writes.
    m_wroteUnlocked = m_wroteUnlocked || std::ranges::none_of(m_locks, [](const auto &lock) {
                          return lock.second == LOCK_EX;
                      });
    m_wroteUnflushed = true;
    // An end of 0 means nothing is noted yet, so callers must pass a range that is not empty.
    // Writes at [10, 14) and [2, 4) give [2, 14), with the untouched bytes between them included.
    if (m_endWritten == 0) {
        m_firstWritten = offset;
        m_endWritten = end;
    } else {
        m_firstWritten = std::min(m_firstWritten, offset);
        m_endWritten = std::max(m_endWritten, end);
    }
}

ssize_t MemoryFile::pwrite(int fd, const void *buffer, std::size_t count, off_t offset) {
    if (inFolder(fd))
        return m_folder.pwrite(fd, buffer, count, offset);
    if (const int error = refusal(fd, O_RDONLY, offset); error != 0)
        return failWith(error);
    // Returns before the resize and the note: an empty write neither lengthens the file nor counts
    // as a write.
    if (count == 0)
        return 0;
    const auto from = static_cast<std::size_t>(offset);
    // Writing 4 bytes at 10 into an 8-byte file makes it 14 long, with bytes 8 and 9 zero.
    if (from + count > m_bytes.size())
        m_bytes.resize(from + count);
    std::memcpy(m_bytes.data() + from, buffer, count);
    noteWrite(offset, offset + static_cast<off_t>(count));
    return static_cast<ssize_t>(count);
}

ssize_t MemoryFile::copy_file_range(int fdIn, off_t *offsetIn, int fdOut, off_t *offsetOut,
                                    std::size_t count, unsigned int flags) {
    if (inFolder(fdIn) && inFolder(fdOut))
        return m_folder.copy_file_range(fdIn, offsetIn, fdOut, offsetOut, count, flags);
    if (inFolder(fdIn) || inFolder(fdOut))
        return failWith(EXDEV);
    const auto in = m_open.find(fdIn);
    const auto out = m_open.find(fdOut);
    if (in == m_open.end() || out == m_open.end())
        return failWith(EBADF);
    // References, so that the additions at the end move the caller's offset where one was given
    // and the descriptor's otherwise.
    off_t &from = offsetIn != nullptr ? *offsetIn : in->second.offset;
    off_t &to = offsetOut != nullptr ? *offsetOut : out->second.offset;
    // Each refusal is 0 or a positive errno, so the larger is 0 only when both sides may go on.
    if (const int error = std::max(refusal(fdIn, O_WRONLY, from), refusal(fdOut, O_RDONLY, to));
        error != 0)
        return failWith(error);
    const auto left =
        static_cast<std::size_t>(std::max(static_cast<off_t>(m_bytes.size()) - from, off_t{0}));
    const auto length = static_cast<off_t>(std::min(count, left));
    // The length is already cut to what the file holds. From 0 to 4, 4 bytes are allowed, while 5
    // would overlap at byte 4.
    if (flags != 0 || (from < to + length && to < from + length))
        return failWith(EINVAL);
    if (length == 0)
        return 0;
    // Copied out first, because pwrite may resize m_bytes and move its storage while reading from
    // it.
    const std::vector<std::uint8_t> bytes(m_bytes.begin() + from, m_bytes.begin() + from + length);
    const ssize_t done = pwrite(fdOut, bytes.data(), bytes.size(), to);
    from += length;
    to += length;
    return done;
}

int MemoryFile::ftruncate(int fd, off_t length) {
    if (inFolder(fd))
        return m_folder.ftruncate(fd, length);
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return failWith(EBADF);
    if ((found->second.flags & O_ACCMODE) == O_RDONLY || length < 0)
        return failWith(EINVAL);
    const auto size = static_cast<off_t>(m_bytes.size());
    // Cutting 100 bytes to 60 and growing 60 to 100 both note [60, 100). An unchanged length notes
    // nothing.
    if (length != size)
        noteWrite(std::min(length, size), std::max(length, size));
    m_bytes.resize(static_cast<std::size_t>(length));
    return 0;
}

int MemoryFile::fchmod(int fd, mode_t mode) {
    if (inFolder(fd))
        return m_folder.fchmod(fd, mode);
    if (!m_open.contains(fd))
        return failWith(EBADF);
    // Only the permission bits are kept; describe adds the file type.
    m_mode = mode & 07777;
    return 0;
}

int MemoryFile::fchown(int fd, uid_t owner, gid_t group) {
    if (inFolder(fd))
        return m_folder.fchown(fd, owner, group);
    if (!m_open.contains(fd))
        return failWith(EBADF);
    // An id of -1 leaves that owner or group as it is, as chown defines.
    if (owner != static_cast<uid_t>(-1))
        m_owner = owner;
    if (group != static_cast<gid_t>(-1))
        m_group = group;
    return 0;
}

int MemoryFile::rename(const char *from, const char *to) {
    if (m_path == from || m_path == to)
        return failWith(EACCES);
    return m_folder.rename(from, to);
}

int MemoryFile::unlink(const char *path) {
    if (m_path == path)
        return failWith(EACCES);
    return m_folder.unlink(path);
}

int MemoryFile::close(int fd) {
    if (inFolder(fd))
        return m_folder.close(fd);
    if (m_open.erase(fd) == 0)
        return failWith(EBADF);
    // Without this, a lock of a closed descriptor would go on refusing others.
    m_locks.erase(fd);
    return 0;
}

int MemoryFile::flock(int fd, int operation) {
    if (inFolder(fd))
        return m_folder.flock(fd, operation);
    if (!m_open.contains(fd))
        return failWith(EBADF);
    // LOCK_NB makes no difference: a lock in the way fails at once, as waiting in one thread would
    // never end.
    const int kind = operation & ~LOCK_NB;
    if (kind == LOCK_UN) {
        m_locks.erase(fd);
        return 0;
    }
    if (kind != LOCK_SH && kind != LOCK_EX)
        return failWith(EINVAL);
    // The descriptor's own lock is passed over, so it can change between shared and exclusive. A
    // refused change leaves the lock it had.
    const bool inTheWay = std::ranges::any_of(m_locks, [&](const auto &lock) {
        return lock.first != fd && (kind == LOCK_EX || lock.second == LOCK_EX);
    });
    if (inTheWay)
        return failWith(EWOULDBLOCK);
    m_locks[fd] = kind;
    return 0;
}

int MemoryFile::fdatasync(int fd) {
    if (inFolder(fd))
        return m_folder.fdatasync(fd);
    if (!m_open.contains(fd))
        return failWith(EBADF);
    m_wroteUnflushed = false;
    return 0;
}

int MemoryFile::fsync(int fd) {
    if (inFolder(fd))
        return m_folder.fsync(fd);
    return fdatasync(fd);
}

} // namespace romtext::fuzzing

/*
 * Simulates a folder's system calls in memory: a name leads to an inode number, and the number to
 * the file's bytes. Names and bytes are held twice, as they stand now and as last flushed. Calls
 * that change a file or name touch the first copy, fsync and fdatasync copy it into the second,
 * and a restart after a power cut copies the second back. Calls are first counted by goesOn,
 * directly or through the call they hand over to, and refused once the stop has come. A file made
 * by open therefore keeps its contents over a power cut only after a flush of the file and an
 * fsync of the folder.
 */
#include "romtext/tests/memory_disk.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace romtext::testing {

MemoryDisk::MemoryDisk(std::string folder, int firstDescriptor)
    : m_folder(std::move(folder))
    , m_nextFd(firstDescriptor) {}

std::string MemoryDisk::pathOf(const std::string &name) const {
    return m_folder + "/" + name;
}

// Fills both copies of the bytes and of the name, so no flush is needed. An existing name gets a
// new inode, and descriptors open on the old one go on seeing the old bytes.
void MemoryDisk::put(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    const ino_t inode = m_nextInode++;
    m_inodes[inode] = Inode{bytes, bytes, 0644};
    m_names[name] = inode;
    m_flushedNames[name] = inode;
}

std::optional<std::vector<std::uint8_t>> MemoryDisk::bytes(const std::string &name) const {
    const auto found = m_names.find(name);
    if (found == m_names.end())
        return std::nullopt;
    return m_inodes.at(found->second).bytes;
}

std::set<std::string> MemoryDisk::names() const {
    std::set<std::string> all;
    for (const auto &[name, inode] : m_names)
        all.insert(name);
    return all;
}

void MemoryDisk::stopAt(int count) {
    // Counted from the calls already made: after 4 calls, stopAt(1) gives 5, and the next call
    // raises m_calls to 5 and is the first refused.
    m_stopAt = m_calls + count;
}

void MemoryDisk::restart(Stop stop) {
    // Descriptors must go along with the inodes dropped below, as inodeOf expects an open file's
    // inode to exist. The call count and the next descriptor number carry on, so a descriptor from
    // before the restart is not handed out again.
    m_open.clear();
    m_locks.clear();
    m_stopAt.reset();
    m_stopped = false;
    // A power cut keeps what a flush put on the device; a kill, all that was written, but what no
    // flush put on the device is still only in the page cache, and a power cut after the restart
    // loses it.
    if (stop == Stop::PowerCut) {
        m_names = m_flushedNames;
        for (auto &entry : m_inodes)
            entry.second.bytes = entry.second.flushed;
    }
    const auto named = [](const auto &names, ino_t inode) {
        return std::ranges::any_of(names, [&](const auto &name) { return name.second == inode; });
    };
    // An inode lives while either set of names holds it. After a kill, a file that was unlinked or
    // renamed over without a folder flush is still in m_flushedNames, and a later power cut brings
    // it back.
    std::erase_if(m_inodes, [&](const auto &entry) {
        return !named(m_names, entry.first) && !named(m_flushedNames, entry.first);
    });
}

bool MemoryDisk::goesOn() {
    ++m_calls;
    // Once set, m_stopped holds until restart, so cleanup calls made after the stop fail too.
    if (m_stopAt && m_calls >= *m_stopAt)
        m_stopped = true;
    if (m_stopped)
        errno = EIO;
    return !m_stopped;
}

int MemoryDisk::fail(int error) {
    errno = error;
    return -1;
}

std::optional<std::string> MemoryDisk::nameIn(const char *path) const {
    const std::string whole(path);
    // The slash is part of the prefix, so with the folder "/disk" the path "/disk/a" gives "a",
    // while "/diskette/a", "/disk/" and "/disk/a/b" give nothing.
    const std::string folder = m_folder + "/";
    if (!whole.starts_with(folder) || whole.size() == folder.size() ||
        whole.find('/', folder.size()) != std::string::npos)
        return std::nullopt;
    return whole.substr(folder.size());
}

// Null for an unknown descriptor and for the folder's own, so calls that need a file's bytes
// answer EBADF for both.
MemoryDisk::Inode *MemoryDisk::inodeOf(int fd) {
    const auto found = m_open.find(fd);
    if (found == m_open.end() || found->second.inode == 0)
        return nullptr;
    return &m_inodes.at(found->second.inode);
}

void MemoryDisk::fill(ino_t inode, struct stat *status) const {
    *status = {};
    status->st_dev = 7;
    status->st_ino = inode;
    status->st_nlink = 1;
    if (inode == 0) {
        status->st_mode = S_IFDIR | 0755;
        return;
    }
    const Inode &file = m_inodes.at(inode);
    status->st_mode = S_IFREG | file.mode;
    status->st_size = static_cast<off_t>(file.bytes.size());
}

int MemoryDisk::open(const char *path, int flags, mode_t mode) {
    if (!goesOn())
        return -1;
    if (path == m_folder) {
        // The folder opens for reading only, which is enough for the fsync that flushes its names
        // and for flock.
        if ((flags & O_ACCMODE) != O_RDONLY)
            return fail(EISDIR);
        m_open[m_nextFd] = Open{0, flags};
        return m_nextFd++;
    }
    const auto name = nameIn(path);
    if (!name)
        return fail(ENOENT);
    auto found = m_names.find(*name);
    if (found == m_names.end()) {
        if ((flags & O_CREAT) == 0)
            return fail(ENOENT);
        const ino_t inode = m_nextInode++;
        // The flushed bytes start empty and the name is not yet in m_flushedNames: a power cut
        // after a folder flush alone leaves an empty file, and one before it leaves none.
        m_inodes[inode] = Inode{{}, {}, mode & 0777};
        found = m_names.emplace(*name, inode).first;
    } else if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
        return fail(EEXIST);
    }
    if ((flags & O_DIRECTORY) != 0)
        return fail(ENOTDIR);
    // Only the current bytes go; the flushed ones stay, and a power cut before the next flush
    // restores them.
    if ((flags & O_TRUNC) != 0)
        m_inodes.at(found->second).bytes.clear();
    // Numbers only go up and are not reused after close, so a call on a closed descriptor gets
    // EBADF instead of reaching another file.
    m_open[m_nextFd] = Open{found->second, flags};
    return m_nextFd++;
}

int MemoryDisk::fstat(int fd, struct stat *status) {
    if (!goesOn())
        return -1;
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return fail(EBADF);
    fill(found->second.inode, status);
    return 0;
}

int MemoryDisk::stat(const char *path, struct stat *status) {
    if (!goesOn())
        return -1;
    if (path == m_folder) {
        fill(0, status);
        return 0;
    }
    const auto name = nameIn(path);
    const auto found = name ? m_names.find(*name) : m_names.end();
    if (found == m_names.end())
        return fail(ENOENT);
    fill(found->second, status);
    return 0;
}

int MemoryDisk::lstat(const char *path, struct stat *status) {
    return stat(path, status);
}

ssize_t MemoryDisk::readlink(const char * /*path*/, char * /*buffer*/, std::size_t /*size*/) {
    if (!goesOn())
        return -1;
    return fail(EINVAL); // nothing here is a link
}

ssize_t MemoryDisk::read(int fd, void *buffer, std::size_t count) {
    const auto found = m_open.find(fd);
    // The call is counted once, inside pread. An unknown descriptor passes offset 0 and fails
    // there with EBADF, so found is used below only when it is valid.
    const ssize_t done = pread(fd, buffer, count, found == m_open.end() ? 0 : found->second.offset);
    if (done > 0)
        found->second.offset += done;
    return done;
}

ssize_t MemoryDisk::write(int fd, const void *buffer, std::size_t count) {
    const auto found = m_open.find(fd);
    const ssize_t done =
        pwrite(fd, buffer, count, found == m_open.end() ? 0 : found->second.offset);
    if (done > 0)
        found->second.offset += done;
    return done;
}

ssize_t MemoryDisk::pread(int fd, void *buffer, std::size_t count, off_t offset) {
    if (!goesOn())
        return -1;
    const auto found = m_open.find(fd);
    Inode *file = inodeOf(fd);
    if (file == nullptr || (found->second.flags & O_ACCMODE) == O_WRONLY)
        return fail(EBADF);
    const auto at = static_cast<std::size_t>(offset);
    if (at >= file->bytes.size())
        return 0;
    // Near the end the read is short: 4 bytes asked at offset 8 of a 10-byte file give 2.
    const std::size_t done = std::min(count, file->bytes.size() - at);
    std::memcpy(buffer, file->bytes.data() + at, done);
    return static_cast<ssize_t>(done);
}

ssize_t MemoryDisk::pwrite(int fd, const void *buffer, std::size_t count, off_t offset) {
    if (!goesOn())
        return -1;
    const auto found = m_open.find(fd);
    Inode *file = inodeOf(fd);
    if (file == nullptr || (found->second.flags & O_ACCMODE) == O_RDONLY)
        return fail(EBADF);
    const auto at = static_cast<std::size_t>(offset);
    // A write past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make it
    // 8 long, with bytes 4 and 5 zero.
    if (file->bytes.size() < at + count)
        file->bytes.resize(at + count);
    std::memcpy(file->bytes.data() + at, buffer, count);
    return static_cast<ssize_t>(count);
}

ssize_t MemoryDisk::copy_file_range(int fdIn, off_t *offsetIn, int fdOut, off_t *offsetOut,
                                    std::size_t count, unsigned int /*flags*/) {
    std::vector<std::uint8_t> part(count);
    off_t &from = offsetIn != nullptr ? *offsetIn : m_open[fdIn].offset;
    // The copy counts as two calls, a pread and a pwrite, so a stop can fall between them. At the
    // end of the input it returns 0 without the second.
    const ssize_t got = pread(fdIn, part.data(), count, from);
    if (got <= 0)
        return got;
    off_t &to = offsetOut != nullptr ? *offsetOut : m_open[fdOut].offset;
    const ssize_t put = pwrite(fdOut, part.data(), static_cast<std::size_t>(got), to);
    // Both positions move only after the write has succeeded, so a failed copy can be tried again
    // from the same place.
    if (put > 0) {
        from += put;
        to += put;
    }
    return put;
}

int MemoryDisk::ftruncate(int fd, off_t length) {
    if (!goesOn())
        return -1;
    Inode *file = inodeOf(fd);
    if (file == nullptr)
        return fail(EBADF);
    file->bytes.resize(static_cast<std::size_t>(length));
    return 0;
}

int MemoryDisk::fchmod(int fd, mode_t mode) {
    if (!goesOn())
        return -1;
    Inode *file = inodeOf(fd);
    if (file == nullptr)
        return fail(EBADF);
    // The mode has no flushed copy, so a change outlasts a power cut without a flush.
    file->mode = mode & 0777;
    return 0;
}

int MemoryDisk::fchown(int fd, uid_t /*owner*/, gid_t /*group*/) {
    if (!goesOn())
        return -1;
    return inodeOf(fd) == nullptr ? fail(EBADF) : 0;
}

int MemoryDisk::rename(const char *from, const char *to) {
    if (!goesOn())
        return -1;
    const auto source = nameIn(from);
    const auto target = nameIn(to);
    if (!source || !target || !m_names.contains(*source))
        return fail(ENOENT);
    // Read before the erase, so renaming a file to its own name puts it back. A replaced target
    // loses only its name here: its inode stays for open descriptors and for m_flushedNames.
    const ino_t inode = m_names.at(*source);
    m_names.erase(*source);
    m_names[*target] = inode;
    return 0;
}

int MemoryDisk::unlink(const char *path) {
    if (!goesOn())
        return -1;
    const auto name = nameIn(path);
    if (!name || m_names.erase(*name) == 0)
        return fail(ENOENT);
    return 0;
}

int MemoryDisk::close(int fd) {
    if (!goesOn())
        return -1;
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return fail(EBADF);
    // A lock belongs to its descriptor and ends with it, even while others are open on the same
    // file.
    m_locks[found->second.inode].erase(fd);
    m_open.erase(found);
    return 0;
}

int MemoryDisk::flock(int fd, int operation) {
    if (!goesOn())
        return -1;
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return fail(EBADF);
    std::map<int, int> &locks = m_locks[found->second.inode];
    // LOCK_NB is masked off because nothing here waits: a conflict returns EWOULDBLOCK with or
    // without it.
    const int kind = operation & ~LOCK_NB;
    if (kind == LOCK_UN) {
        locks.erase(fd);
        return 0;
    }
    for (const auto &[holder, held] : locks) {
        // A descriptor does not conflict with itself, so it can change its lock's kind. If 3 and 4
        // both hold LOCK_SH, 3 is refused LOCK_EX because of 4, and keeps its shared lock.
        if (holder != fd && (held == LOCK_EX || kind == LOCK_EX))
            return fail(EWOULDBLOCK);
    }
    locks[fd] = kind;
    return 0;
}

int MemoryDisk::fdatasync(int fd) {
    if (!goesOn())
        return -1;
    Inode *file = inodeOf(fd);
    // On the folder this succeeds but flushes no names; only fsync does that.
    if (file == nullptr)
        return m_open.contains(fd) ? 0 : fail(EBADF);
    file->flushed = file->bytes;
    return 0;
}

int MemoryDisk::fsync(int fd) {
    const auto found = m_open.find(fd);
    // The folder's branch counts the call itself, while the other leaves that to fdatasync, so
    // each fsync counts once.
    if (found != m_open.end() && found->second.inode == 0) {
        if (!goesOn())
            return -1;
        m_flushedNames = m_names;
        return 0;
    }
    return fdatasync(fd);
}

} // namespace romtext::testing

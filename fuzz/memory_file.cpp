#include "memory_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace romtext::fuzzing {

MemoryFile::MemoryFile(std::string path)
    : m_path(std::move(path)) {}

void MemoryFile::reset(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
    m_bytes.assign(head.begin(), head.end());
    m_bytes.insert(m_bytes.end(), tail.begin(), tail.end());
    forgetWrites();
    m_wroteUnlocked = false;
    m_wroteUnflushed = false;
}

void MemoryFile::forgetWrites() {
    m_firstWritten = 0;
    m_endWritten = 0;
}

int MemoryFile::open(const char *path, int flags) {
    if (m_path != path) {
        errno = ENOENT;
        return -1;
    }
    if ((flags & O_CREAT) != 0 || (flags & O_TRUNC) != 0) {
        // The field code must never create or truncate; refusing makes such a call fail loudly.
        errno = EPERM;
        return -1;
    }
    const int fd = m_nextFd++;
    m_open.emplace(fd, flags);
    return fd;
}

int MemoryFile::fstat(int fd, struct stat *status) {
    if (!m_open.contains(fd)) {
        errno = EBADF;
        return -1;
    }
    *status = {};
    status->st_dev = identity().device;
    status->st_ino = identity().inode;
    status->st_mode = S_IFREG | 0644;
    status->st_size = static_cast<off_t>(m_bytes.size());
    return 0;
}

int MemoryFile::refusal(int fd, int refusedMode, off_t offset) const {
    const auto found = m_open.find(fd);
    if (found == m_open.end() || (found->second & O_ACCMODE) == refusedMode)
        return EBADF;
    return offset < 0 ? EINVAL : 0;
}

ssize_t MemoryFile::pread(int fd, void *buffer, std::size_t count, off_t offset) {
    if (const int error = refusal(fd, O_WRONLY, offset); error != 0) {
        errno = error;
        return -1;
    }
    const auto from = static_cast<std::size_t>(offset);
    if (from >= m_bytes.size())
        return 0;
    const std::size_t done = std::min(count, m_bytes.size() - from);
    std::memcpy(buffer, m_bytes.data() + from, done);
    return static_cast<ssize_t>(done);
}

ssize_t MemoryFile::pwrite(int fd, const void *buffer, std::size_t count, off_t offset) {
    if (const int error = refusal(fd, O_RDONLY, offset); error != 0) {
        errno = error;
        return -1;
    }
    if (count == 0)
        return 0;
    const auto from = static_cast<std::size_t>(offset);
    if (from + count > m_bytes.size())
        m_bytes.resize(from + count);
    std::memcpy(m_bytes.data() + from, buffer, count);
    m_wroteUnlocked = m_wroteUnlocked || std::ranges::none_of(m_locks, [](const auto &lock) {
                          return lock.second == LOCK_EX;
                      });
    m_wroteUnflushed = true;
    const off_t end = offset + static_cast<off_t>(count);
    if (m_endWritten == 0) {
        m_firstWritten = offset;
        m_endWritten = end;
    } else {
        m_firstWritten = std::min(m_firstWritten, offset);
        m_endWritten = std::max(m_endWritten, end);
    }
    return static_cast<ssize_t>(count);
}

int MemoryFile::close(int fd) {
    if (m_open.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    m_locks.erase(fd);
    return 0;
}

int MemoryFile::flock(int fd, int operation) {
    if (!m_open.contains(fd)) {
        errno = EBADF;
        return -1;
    }
    const int kind = operation & ~LOCK_NB;
    if (kind == LOCK_UN) {
        m_locks.erase(fd);
        return 0;
    }
    if (kind != LOCK_SH && kind != LOCK_EX) {
        errno = EINVAL;
        return -1;
    }
    const bool inTheWay = std::ranges::any_of(m_locks, [&](const auto &lock) {
        return lock.first != fd && (kind == LOCK_EX || lock.second == LOCK_EX);
    });
    if (inTheWay) {
        errno = EWOULDBLOCK;
        return -1;
    }
    m_locks[fd] = kind;
    return 0;
}

int MemoryFile::fdatasync(int fd) {
    if (!m_open.contains(fd)) {
        errno = EBADF;
        return -1;
    }
    m_wroteUnflushed = false;
    return 0;
}

} // namespace romtext::fuzzing

#pragma once

#include "romtext/file_access.h"

namespace romtext::testing {

// A file-access seam that passes every call on to another one, the real file system unless told
// otherwise. A test derives from it and overrides only the call it breaks.
class ForwardingFileAccess : public FileAccess {
public:
    explicit ForwardingFileAccess(FileAccess &inner = SystemFileAccess())
        : m_inner(&inner) {}

    // Passes the calls from now on to inner, for a test that fails only a later command's calls.
    void forwardTo(FileAccess &inner) { m_inner = &inner; }

    int open(const char *path, int flags, mode_t mode) override {
        return m_inner->open(path, flags, mode);
    }
    int fstat(int fd, struct stat *status) override { return m_inner->fstat(fd, status); }
    int stat(const char *path, struct stat *status) override { return m_inner->stat(path, status); }
    int lstat(const char *path, struct stat *status) override {
        return m_inner->lstat(path, status);
    }
    ssize_t readlink(const char *path, char *buffer, std::size_t size) override {
        return m_inner->readlink(path, buffer, size);
    }
    ssize_t read(int fd, void *buffer, std::size_t count) override {
        return m_inner->read(fd, buffer, count);
    }
    ssize_t write(int fd, const void *buffer, std::size_t count) override {
        return m_inner->write(fd, buffer, count);
    }
    ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) override {
        return m_inner->pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        return m_inner->pwrite(fd, buffer, count, offset);
    }
    ssize_t copy_file_range(int fdIn, off_t *offsetIn, int fdOut, off_t *offsetOut,
                            std::size_t count, unsigned int flags) override {
        return m_inner->copy_file_range(fdIn, offsetIn, fdOut, offsetOut, count, flags);
    }
    int ftruncate(int fd, off_t length) override { return m_inner->ftruncate(fd, length); }
    int fchmod(int fd, mode_t mode) override { return m_inner->fchmod(fd, mode); }
    int fchown(int fd, uid_t owner, gid_t group) override {
        return m_inner->fchown(fd, owner, group);
    }
    int rename(const char *from, const char *to) override { return m_inner->rename(from, to); }
    int unlink(const char *path) override { return m_inner->unlink(path); }
    int close(int fd) override { return m_inner->close(fd); }
    int flock(int fd, int operation) override { return m_inner->flock(fd, operation); }
    int fdatasync(int fd) override { return m_inner->fdatasync(fd); }
    int fsync(int fd) override { return m_inner->fsync(fd); }

private:
    FileAccess *m_inner;
};

} // namespace romtext::testing

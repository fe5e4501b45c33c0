#pragma once

#include "romtext/file_access.h"

namespace romtext::testing {

// A file-access seam that passes every call on to another one, the real file system unless told
// otherwise. A test derives from it and overrides only the call it breaks.
class ForwardingFileAccess : public FileAccess {
public:
    explicit ForwardingFileAccess(FileAccess &inner = SystemFileAccess())
        : m_inner(inner) {}

    int open(const char *path, int flags) override { return m_inner.open(path, flags); }
    int fstat(int fd, struct stat *status) override { return m_inner.fstat(fd, status); }
    ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) override {
        return m_inner.pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        return m_inner.pwrite(fd, buffer, count, offset);
    }
    int close(int fd) override { return m_inner.close(fd); }
    int flock(int fd, int operation) override { return m_inner.flock(fd, operation); }
    int fdatasync(int fd) override { return m_inner.fdatasync(fd); }

private:
    FileAccess &m_inner;
};

} // namespace romtext::testing

#include "file_access.h"

#include <fcntl.h>
#include <unistd.h>

namespace romtext {

namespace {

class PosixFileAccess final : public FileAccess {
public:
    int open(const char *path, int flags) override { return ::open(path, flags); }
    int fstat(int fd, struct stat *status) override { return ::fstat(fd, status); }
    ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) override {
        return ::pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        return ::pwrite(fd, buffer, count, offset);
    }
    int close(int fd) override { return ::close(fd); }
};

} // namespace

FileAccess &SystemFileAccess() {
    static PosixFileAccess files;
    return files;
}

} // namespace romtext

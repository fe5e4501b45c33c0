#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace romtext {

// The few file system calls the field reader and writer and the commands over them make, behind one
// interface so that tests can make any of them fail. Each call behaves like the POSIX call of the
// same name: it returns -1 and sets errno on failure.
class FileAccess {
public:
    virtual ~FileAccess() = default;

    [[nodiscard]] virtual int open(const char *path, int flags) = 0;
    [[nodiscard]] virtual int fstat(int fd, struct stat *status) = 0;
    [[nodiscard]] virtual ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) = 0;
    [[nodiscard]] virtual ssize_t pwrite(int fd, const void *buffer, std::size_t count,
                                         off_t offset) = 0;
    [[nodiscard]] virtual int close(int fd) = 0;
    // flock(2): an advisory lock on the whole file, held by the open file the descriptor names.
    [[nodiscard]] virtual int flock(int fd, int operation) = 0;
    // fdatasync(2): the file's data, and what it takes to read them back, on the device.
    [[nodiscard]] virtual int fdatasync(int fd) = 0;
};

// The real file system.
[[nodiscard]] FileAccess &SystemFileAccess();

} // namespace romtext

#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace romtext {

// The file system calls the core makes, behind one interface so that tests can make any of them
// fail: the field reader and writer and the commands over them, and the file toolkit. Each call
// behaves like the POSIX (or Linux) call of the same name: it returns -1 and sets errno on failure.
class FileAccess {
public:
    virtual ~FileAccess() = default;

    // open(2); mode is read only when flags hold O_CREAT.
    [[nodiscard]] virtual int open(const char *path, int flags, mode_t mode) = 0;
    // open(2) for flags that make no file.
    [[nodiscard]] int open(const char *path, int flags) { return open(path, flags, 0); }
    [[nodiscard]] virtual int fstat(int fd, struct stat *status) = 0;
    // stat(2) follows every symbolic link of the path, lstat(2) not the last one.
    [[nodiscard]] virtual int stat(const char *path, struct stat *status) = 0;
    [[nodiscard]] virtual int lstat(const char *path, struct stat *status) = 0;
    // readlink(2): the link's text, not terminated, cut to size without a word when longer.
    [[nodiscard]] virtual ssize_t readlink(const char *path, char *buffer, std::size_t size) = 0;
    // read(2) and write(2) at the descriptor's own offset, moving it on.
    [[nodiscard]] virtual ssize_t read(int fd, void *buffer, std::size_t count) = 0;
    [[nodiscard]] virtual ssize_t write(int fd, const void *buffer, std::size_t count) = 0;
    [[nodiscard]] virtual ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) = 0;
    [[nodiscard]] virtual ssize_t pwrite(int fd, const void *buffer, std::size_t count,
                                         off_t offset) = 0;
    // copy_file_range(2): bytes from one file to another inside the kernel, shared (a reflink)
    // where the file system offers it; an offset given is used and moved on instead of the
    // descriptor's own.
    [[nodiscard]] virtual ssize_t copy_file_range(int fdIn, off_t *offsetIn, int fdOut,
                                                  off_t *offsetOut, std::size_t count,
                                                  unsigned int flags) = 0;
    [[nodiscard]] virtual int ftruncate(int fd, off_t length) = 0;
    [[nodiscard]] virtual int fchmod(int fd, mode_t mode) = 0;
    [[nodiscard]] virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    // rename(2): puts from's file at to in one step, replacing what to named.
    [[nodiscard]] virtual int rename(const char *from, const char *to) = 0;
    [[nodiscard]] virtual int unlink(const char *path) = 0;
    [[nodiscard]] virtual int close(int fd) = 0;
    // flock(2): an advisory lock on the whole file, held by the open file the descriptor names.
    [[nodiscard]] virtual int flock(int fd, int operation) = 0;
    // fdatasync(2): the file's data, and what it takes to read them back, on the device.
    [[nodiscard]] virtual int fdatasync(int fd) = 0;
    // fsync(2): all of the file on the device; for a folder, the names in it.
    [[nodiscard]] virtual int fsync(int fd) = 0;

    // What tells the writer of a write journal that is still at work from one that is gone: the
    // boot the system runs in (the kernel's boot id; empty when it cannot be read), this
    // process's id, and whether the process with an id runs (kill with no signal).
    [[nodiscard]] virtual std::string bootId();
    [[nodiscard]] virtual std::int64_t processId();
    [[nodiscard]] virtual bool processRuns(std::int64_t process);
};

// The real file system.
[[nodiscard]] FileAccess &SystemFileAccess();

} // namespace romtext

#include "romtext/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>

namespace romtext {

namespace {

timespec timeOf(const statx_timestamp &time) {
    return {time.tv_sec, static_cast<long>(time.tv_nsec)};
}

class PosixFileAccess final : public FileAccess {
public:
    int open(const char *path, int flags, mode_t mode) override {
        return ::open(path, flags, mode);
    }
    // statx without asking for the change and modification times, which it still fills in as
    // stored: asking for them makes ext4 and the other file systems with fine-grained times
    // stamp the next write finely, a journalled inode update for every field written and one
    // more for each read of the old bytes after it. Plain fstat where statx is missing.
    int fstat(int fd, struct stat *status) override {
        constexpr unsigned int mask = STATX_BASIC_STATS & ~(STATX_CTIME | STATX_MTIME);
        struct statx found {};
        if (::statx(fd, "", AT_EMPTY_PATH, mask, &found) != 0)
            return errno == ENOSYS ? ::fstat(fd, status) : -1;
        *status = {};
        status->st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
        status->st_ino = found.stx_ino;
        status->st_mode = found.stx_mode;
        status->st_nlink = found.stx_nlink;
        status->st_uid = found.stx_uid;
        status->st_gid = found.stx_gid;
        status->st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
        status->st_size = static_cast<off_t>(found.stx_size);
        status->st_blksize = static_cast<blksize_t>(found.stx_blksize);
        status->st_blocks = static_cast<blkcnt_t>(found.stx_blocks);
        status->st_atim = timeOf(found.stx_atime);
        status->st_mtim = timeOf(found.stx_mtime);
        status->st_ctim = timeOf(found.stx_ctime);
        return 0;
    }
    int stat(const char *path, struct stat *status) override { return ::stat(path, status); }
    int lstat(const char *path, struct stat *status) override { return ::lstat(path, status); }
    ssize_t readlink(const char *path, char *buffer, std::size_t size) override {
        return ::readlink(path, buffer, size);
    }
    ssize_t read(int fd, void *buffer, std::size_t count) override {
        return ::read(fd, buffer, count);
    }
    ssize_t write(int fd, const void *buffer, std::size_t count) override {
        return ::write(fd, buffer, count);
    }
    ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) override {
        return ::pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        return ::pwrite(fd, buffer, count, offset);
    }
    ssize_t copy_file_range(int fdIn, off_t *offsetIn, int fdOut, off_t *offsetOut,
                            std::size_t count, unsigned int flags) override {
        return ::copy_file_range(fdIn, offsetIn, fdOut, offsetOut, count, flags);
    }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
    int rename(const char *from, const char *to) override { return ::rename(from, to); }
    int unlink(const char *path) override { return ::unlink(path); }
    int close(int fd) override { return ::close(fd); }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    int fdatasync(int fd) override { return ::fdatasync(fd); }
    int fsync(int fd) override { return ::fsync(fd); }
};

} // namespace

std::string FileAccess::bootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

std::int64_t FileAccess::processId() {
    return ::getpid();
}

bool FileAccess::processRuns(std::int64_t process) {
    // No process has an id past pid_t's, and one cut to fit would name another, or every process
    // (-1). EPERM: it runs, as another user's.
    return process > 0 && process <= std::numeric_limits<pid_t>::max() &&
           (::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM);
}

FileAccess &SystemFileAccess() {
    static PosixFileAccess files;
    return files;
}

} // namespace romtext

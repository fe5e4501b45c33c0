#pragma once

#include "romtext/file_access.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace romtext::testing {

// A folder of files held in memory behind the file-access seam, which knows what has reached the
// device and what would be lost if the machine stopped: a file's bytes count once fdatasync or
// fsync has flushed them, a name made, renamed or removed once fsync has flushed its folder. It
// can stop the program at any call, as a kill or a power cut would (see stopAt), so that a test
// cuts a command anywhere and looks at what the next command finds. Paths are the folder's own,
// the folder itself and "<folder>/<name>" for a file in it; every other path does not exist.
class MemoryDisk final : public FileAccess {
public:
    // A folder at path, empty; its descriptors are numbered from firstDescriptor on.
    explicit MemoryDisk(std::string folder = "/disk", int firstDescriptor = 3);

    // The path of the file called name in the folder.
    [[nodiscard]] std::string pathOf(const std::string &name) const;

    // Makes a file called name holding bytes, on the device already.
    void put(const std::string &name, const std::vector<std::uint8_t> &bytes);
    // The bytes of the file called name as the program now sees them; nothing when there is none.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> bytes(const std::string &name) const;
    // The names in the folder, as the program now sees them.
    [[nodiscard]] std::set<std::string> names() const;
    // How many descriptors are open.
    [[nodiscard]] std::size_t openCount() const { return m_open.size(); }

    // From the count-th call on (1 for the next call), the program stops: that call and every
    // later one fails with EIO and does nothing, as if the process had ended.
    void stopAt(int count);
    // Whether the program has been stopped, and how many calls it made before.
    [[nodiscard]] bool stopped() const { return m_stopped; }
    [[nodiscard]] int calls() const { return m_calls; }

    // What a stop cost: after a kill, everything the program wrote stands; after a power cut,
    // only what reached the device.
    enum class Stop { Kill, PowerCut };
    // Starts again after a stop: the descriptors and locks are gone, and after a power cut every
    // file holds what it held when last flushed and the folder the names it held when last
    // flushed.
    void restart(Stop stop);

    int open(const char *path, int flags, mode_t mode) override;
    int fstat(int fd, struct stat *status) override;
    int stat(const char *path, struct stat *status) override;
    int lstat(const char *path, struct stat *status) override;
    ssize_t readlink(const char *path, char *buffer, std::size_t size) override;
    ssize_t read(int fd, void *buffer, std::size_t count) override;
    ssize_t write(int fd, const void *buffer, std::size_t count) override;
    ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) override;
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override;
    ssize_t copy_file_range(int fdIn, off_t *offsetIn, int fdOut, off_t *offsetOut,
                            std::size_t count, unsigned int flags) override;
    int ftruncate(int fd, off_t length) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int rename(const char *from, const char *to) override;
    int unlink(const char *path) override;
    int close(int fd) override;
    int flock(int fd, int operation) override;
    int fdatasync(int fd) override;
    int fsync(int fd) override;

private:
    struct Inode {
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> flushed;
        mode_t mode = 0644;
    };
    struct Open {
        ino_t inode = 0; // 0 for the folder
        int flags = 0;
        off_t offset = 0;
    };

    // Counts a call; false when the program has stopped by then, errno EIO.
    [[nodiscard]] bool goesOn();
    [[nodiscard]] std::optional<std::string> nameIn(const char *path) const;
    [[nodiscard]] Inode *inodeOf(int fd);
    [[nodiscard]] int fail(int error);
    void fill(ino_t inode, struct stat *status) const;

    std::string m_folder;
    std::map<ino_t, Inode> m_inodes;
    std::map<std::string, ino_t> m_names;
    std::map<std::string, ino_t> m_flushedNames;
    std::map<int, Open> m_open;
    std::map<ino_t, std::map<int, int>> m_locks; // by inode: descriptor, LOCK_SH or LOCK_EX
    ino_t m_nextInode = 2;
    int m_nextFd;
    int m_calls = 0;
    std::optional<int> m_stopAt;
    bool m_stopped = false;
};

} // namespace romtext::testing

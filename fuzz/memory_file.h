#pragma once

#include "romtext/ascii_control.h"
#include "romtext/file_access.h"
#include "romtext/tests/memory_disk.h"

#include <sys/file.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace romtext::fuzzing {

// One regular file held in memory behind the file-access seam, so that a fuzz input runs in
// microseconds and touches no disk. Its calls keep the POSIX meanings the field code relies on: a
// read past the end gives 0 bytes, a write past the end makes the file longer (so a length change
// shows), a descriptor opened read-only refuses writes. The other files of its folder (a write's
// journal) are kept in memory too, by a MemoryDisk, and the file itself cannot be renamed or
// removed (EACCES); every path outside the folder does not exist.
class MemoryFile final : public FileAccess {
public:
    explicit MemoryFile(std::string path);

    [[nodiscard]] const std::string &path() const { return m_path; }
    [[nodiscard]] const std::vector<std::uint8_t> &bytes() const { return m_bytes; }

    // Makes the file head followed by tail, reusing its storage: a fuzz target keeps one file for
    // every input, so that no input pays for a fresh image.
    void reset(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail = {});

    // The file offsets every write since the last forgetWrites() touched, as [first, end); both 0
    // when nothing was written.
    [[nodiscard]] off_t firstWritten() const { return m_firstWritten; }
    [[nodiscard]] off_t endWritten() const { return m_endWritten; }
    void forgetWrites();

    // How many descriptors are open now, of the file and of its folder's.
    [[nodiscard]] std::size_t openCount() const { return m_open.size() + m_folder.openCount(); }
    // The names in the file's folder besides the file itself.
    [[nodiscard]] std::set<std::string> others() const { return m_folder.names(); }

    // Stands for another program putting a new file with the same bytes at the path (mv over it):
    // the file's inode number changes.
    void replace() { ++m_inode; }
    [[nodiscard]] FileIdentity identity() const { return {1, m_inode}; }
    // Stands for another program flipping the lowest bit of the byte at a 1-based position inside
    // the file, by a call of its own that no check here counts.
    void flipBit(std::size_t position) { m_bytes.at(position - 1) ^= 1U; }
    // Whether a write since the last reset came while no descriptor held the exclusive lock, and
    // whether one came after the last flush.
    [[nodiscard]] bool wroteUnlocked() const { return m_wroteUnlocked; }
    [[nodiscard]] bool wroteUnflushed() const { return m_wroteUnflushed; }

    // Opening the file with O_CREAT or O_TRUNC fails with EPERM: the field code must never create
    // or truncate, and refusing makes such a call fail loudly.
    int open(const char *path, int flags, mode_t mode) override;
    int fstat(int fd, struct stat *status) override;
    int stat(const char *path, struct stat *status) override;
    int lstat(const char *path, struct stat *status) override;
    ssize_t readlink(const char *path, char *buffer, std::size_t size) override;
    ssize_t read(int fd, void *buffer, std::size_t count) override;
    ssize_t write(int fd, const void *buffer, std::size_t count) override;
    ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) override;
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override;
    // Within the one file, as the kernel does: overlapping ranges fail with EINVAL.
    ssize_t copy_file_range(int fdIn, off_t *offsetIn, int fdOut, off_t *offsetOut,
                            std::size_t count, unsigned int flags) override;
    int ftruncate(int fd, off_t length) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int rename(const char *from, const char *to) override;
    int unlink(const char *path) override;
    int close(int fd) override;
    // A lock another descriptor holds in its way fails with EWOULDBLOCK, as flock's LOCK_NB does.
    int flock(int fd, int operation) override;
    int fdatasync(int fd) override;
    int fsync(int fd) override;

private:
    // The folder's descriptors are numbered from here on, the file's below.
    static constexpr int FolderDescriptors = 1 << 20;
    [[nodiscard]] static bool inFolder(int fd);

    struct Descriptor {
        int flags;
        off_t offset; // where read and write go on
    };

    // The errno a transfer on fd at offset fails with, refused when fd was opened refusedMode;
    // 0 when it may go on.
    [[nodiscard]] int refusal(int fd, int refusedMode, off_t offset) const;
    // The file's status, as fstat and stat give it.
    void describe(struct stat *status) const;
    // Keeps what a change of the bytes from offset to end says about the calls before it.
    void noteWrite(off_t offset, off_t end);

    std::string m_path;
    testing::MemoryDisk m_folder;
    std::vector<std::uint8_t> m_bytes;
    std::map<int, Descriptor> m_open;
    std::map<int, int> m_locks; // descriptor, LOCK_SH or LOCK_EX
    int m_nextFd = 3;
    ino_t m_inode = 1;
    mode_t m_mode = 0644;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    bool m_wroteUnlocked = false;
    bool m_wroteUnflushed = false;
    off_t m_firstWritten = 0;
    off_t m_endWritten = 0;
};

} // namespace romtext::fuzzing

#pragma once

#include "romtext/file_access.h"

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace romtext::testing {

// The calls of the file-access seam.
enum class FileCall {
    Open,
    Fstat,
    Pread,
    Pwrite,
    Close,
    Flock,
    Fdatasync,
    Stat,
    Lstat,
    Readlink,
    Read,
    Write,
    CopyFileRange,
    Ftruncate,
    Fchmod,
    Fchown,
    Rename,
    Unlink,
    Fsync,
};

// Every call, in the enumeration's order.
inline constexpr std::array<FileCall, 19> FileCalls{
    FileCall::Open,          FileCall::Fstat,     FileCall::Pread,     FileCall::Pwrite,
    FileCall::Close,         FileCall::Flock,     FileCall::Fdatasync, FileCall::Stat,
    FileCall::Lstat,         FileCall::Readlink,  FileCall::Read,      FileCall::Write,
    FileCall::CopyFileRange, FileCall::Ftruncate, FileCall::Fchmod,    FileCall::Fchown,
    FileCall::Rename,        FileCall::Unlink,    FileCall::Fsync};

[[nodiscard]] std::string nameOf(FileCall call);

// In a Fault's effects: a call that moves bytes (pread, pwrite, read, write, copy_file_range)
// moves half of what it was asked (rounded down, so a call for one byte moves none) and reports
// that count as success. A call that moves no bytes fails with EIO.
inline constexpr int ShortTransfer = 0;

// A planned failure: from the nth call of one kind on, each call does what `effects` says in turn
// (an errno to fail with, or ShortTransfer); with lastRepeats the last effect holds for every
// later call of that kind, otherwise the calls after the effects behave again.
struct Fault {
    FileCall call;
    int nth;
    std::vector<int> effects;
    bool lastRepeats;
};

// A file-access seam that passes every call to another one, except where its Fault strikes, and
// keeps what a test needs to judge the outcome. A failing close still releases the descriptor,
// as on Linux.
class FaultyFileAccess final : public FileAccess {
public:
    FaultyFileAccess(FileAccess &inner, Fault fault);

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

    // Whether the fault struck at all: false once N is past the calls a command makes.
    [[nodiscard]] bool struck() const { return m_struck; }
    // Whether the fault first struck the first open or a call on the descriptor it gave: a
    // command's own descriptor, which it opens before any field's.
    [[nodiscard]] bool struckFirstDescriptor() const { return m_struckFirstDescriptor; }
    // Whether a call failed with an errno the code must not retry (any but EINTR, and EWOULDBLOCK
    // from a lock another process holds), and the first such errno.
    [[nodiscard]] bool failedHard() const { return m_hardError != 0; }
    [[nodiscard]] int hardError() const { return m_hardError; }
    // The opens made up to and including the one during or after which the fault first struck:
    // tells which field's call met it.
    [[nodiscard]] int opensAtFault() const { return m_opensAtFault; }
    // Whether the first fault was a close of a descriptor that had written every byte it was
    // asked to: the field's new bytes are then in the file.
    [[nodiscard]] bool closedAfterWriting() const { return m_closedAfterWriting; }
    // How many writes moved nothing (failed, or a short write of no byte) after the first write
    // the fault refused: more than none means the file stopped taking the old bytes back.
    [[nodiscard]] int writesRefusedAfterTheFirst() const;
    // How many calls of a kind were made, those the fault struck included.
    [[nodiscard]] int callsOf(FileCall call) const {
        return m_calls.at(static_cast<std::size_t>(call));
    }
    // Descriptors opened through this seam and not yet closed.
    [[nodiscard]] std::size_t openDescriptors() const { return m_open.size(); }

private:
    // The effect for this call of the kind on fd (-1 for an open or a call on a path), if the
    // fault strikes it.
    [[nodiscard]] const int *effectFor(FileCall call, int fd);
    // Fails the call as the effect says: -1 with errno set.
    [[nodiscard]] int fail(int error);
    // A call that moves no bytes: fails as the fault says (a short transfer is EIO), or is made.
    template <typename Call> int movingNothing(FileCall call, int fd, Call made);
    // A call that moves bytes through transfer, given how many to move: fails, moves half of
    // count, or is made, as the fault says.
    template <typename Transfer>
    ssize_t moving(FileCall call, int fd, std::size_t count, Transfer transfer);
    void countWrite(int fd, std::size_t count, ssize_t result);

    FileAccess &m_inner;
    Fault m_fault;
    std::array<int, FileCalls.size()> m_calls{};
    int m_opens = 0;
    int m_firstFd = -1; // what the first open gave
    bool m_struck = false;
    bool m_struckFirstDescriptor = false;
    int m_hardError = 0;
    int m_opensAtFault = 0;
    bool m_closedAfterWriting = false;
    int m_refusedWrites = 0;
    std::set<int> m_open;
    std::set<int> m_wrote; // descriptors that wrote without a refusal
};

} // namespace romtext::testing

/*
 * Wraps another FileAccess, lets calls through until the planned fault is due, and then makes them
 * fail or move half their bytes. Each override passes once through effectFor, which counts the
 * call and picks the effect; moving and movingNothing turn that effect into a result, while
 * readlink and close do so themselves. The same path records what tests ask about afterwards, such
 * as the first strike, refused writes and open descriptors. Counts and records are not reset, so
 * each run needs a fresh object.
 */
#include "faulty_file_access.h"

#include <cerrno>
#include <utility>

namespace romtext::testing {

std::string nameOf(FileCall call) {
    switch (call) {
    case FileCall::Open:
        return "open";
    case FileCall::Fstat:
        return "fstat";
    case FileCall::Pread:
        return "pread";
    case FileCall::Pwrite:
        return "pwrite";
    case FileCall::Close:
        return "close";
    case FileCall::Flock:
        return "flock";
    case FileCall::Fdatasync:
        return "fdatasync";
    case FileCall::Stat:
        return "stat";
    case FileCall::Lstat:
        return "lstat";
    case FileCall::Readlink:
        return "readlink";
    case FileCall::Read:
        return "read";
    case FileCall::Write:
        return "write";
    case FileCall::CopyFileRange:
        return "copy_file_range";
    case FileCall::Ftruncate:
        return "ftruncate";
    case FileCall::Fchmod:
        return "fchmod";
    case FileCall::Fchown:
        return "fchown";
    case FileCall::Rename:
        return "rename";
    case FileCall::Unlink:
        return "unlink";
    case FileCall::Fsync:
        return "fsync";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new enumerator lacks a name.
    return "?";
}

FaultyFileAccess::FaultyFileAccess(FileAccess &inner, Fault fault)
    : m_inner(inner)
    , m_fault(std::move(fault)) {}

// Advances the count, so it must run exactly once per call through the seam. Null means the call
// behaves normally; otherwise the pointer leads into m_fault.effects. With nth 3, effects
// {ShortTransfer, ENOSPC} and lastRepeats, calls 1 and 2 pass, call 3 moves half, and call 4 and
// all later ones fail with ENOSPC.
const int *FaultyFileAccess::effectFor(FileCall call, int fd) {
    const int number = ++m_calls.at(static_cast<std::size_t>(call));
    // An open has no descriptor yet, so its number decides. The fd >= 0 test keeps calls on a
    // path, which pass -1, from matching m_firstFd while that is -1 too.
    const bool firstDescriptor = call == FileCall::Open ? number == 1 : fd >= 0 && fd == m_firstFd;
    if (call != m_fault.call || number < m_fault.nth || m_fault.effects.empty())
        return nullptr;
    const auto index = static_cast<std::size_t>(number - m_fault.nth);
    const int *effect = nullptr;
    if (index < m_fault.effects.size())
        effect = &m_fault.effects[index];
    else if (m_fault.lastRepeats)
        effect = &m_fault.effects.back();
    // The exchange lets only the first strike fill these records; later strikes leave them alone.
    if (effect != nullptr && !std::exchange(m_struck, true)) {
        m_opensAtFault = m_opens;
        m_struckFirstDescriptor = firstDescriptor;
    }
    return effect;
}

int FaultyFileAccess::fail(int error) {
    if (error != EINTR && error != EWOULDBLOCK && m_hardError == 0)
        m_hardError = error;
    errno = error;
    return -1;
}

template <typename Call> int FaultyFileAccess::movingNothing(FileCall call, int fd, Call made) {
    // ShortTransfer is 0, which as an errno would mean no error, so EIO takes its place.
    if (const int *effect = effectFor(call, fd))
        return fail(*effect == ShortTransfer ? EIO : *effect);
    return made();
}

template <typename Transfer>
ssize_t FaultyFileAccess::moving(FileCall call, int fd, std::size_t count, Transfer transfer) {
    const int *effect = effectFor(call, fd);
    if (effect == nullptr)
        return transfer(count);
    if (*effect != ShortTransfer)
        return fail(*effect);
    // A count of 5 moves 2 bytes. A count of 1 returns 0 without reaching the inner seam, which a
    // reader takes for the end of the file.
    return count / 2 == 0 ? 0 : transfer(count / 2);
}

// Judges by the result alone, so a refusal by the inner seam counts like one from the fault. An
// empty request that returns 0 is not a refusal.
void FaultyFileAccess::countWrite(int fd, std::size_t count, ssize_t result) {
    if (count > 0 && result <= 0)
        ++m_refusedWrites;
    else if (result > 0)
        m_wrote.insert(fd);
}

int FaultyFileAccess::writesRefusedAfterTheFirst() const {
    // The first refusal is left out: none or one gives 0, three give 2.
    return m_refusedWrites > 1 ? m_refusedWrites - 1 : 0;
}

int FaultyFileAccess::open(const char *path, int flags, mode_t mode) {
    // Counted before effectFor runs, so that m_opensAtFault includes the open being struck.
    ++m_opens;
    const int fd =
        movingNothing(FileCall::Open, -1, [&] { return m_inner.open(path, flags, mode); });
    if (fd >= 0)
        m_open.insert(fd);
    // If the first open fails, m_firstFd stays -1 for good; a later open does not take its place.
    if (m_opens == 1)
        m_firstFd = fd;
    return fd;
}

int FaultyFileAccess::fstat(int fd, struct stat *status) {
    return movingNothing(FileCall::Fstat, fd, [&] { return m_inner.fstat(fd, status); });
}

int FaultyFileAccess::stat(const char *path, struct stat *status) {
    return movingNothing(FileCall::Stat, -1, [&] { return m_inner.stat(path, status); });
}

int FaultyFileAccess::lstat(const char *path, struct stat *status) {
    return movingNothing(FileCall::Lstat, -1, [&] { return m_inner.lstat(path, status); });
}

ssize_t FaultyFileAccess::readlink(const char *path, char *buffer, std::size_t size) {
    // Handled here because the result is ssize_t, which movingNothing would narrow to int.
    if (const int *effect = effectFor(FileCall::Readlink, -1))
        return fail(*effect == ShortTransfer ? EIO : *effect);
    return m_inner.readlink(path, buffer, size);
}

ssize_t FaultyFileAccess::read(int fd, void *buffer, std::size_t count) {
    return moving(FileCall::Read, fd, count,
                  [&](std::size_t part) { return m_inner.read(fd, buffer, part); });
}

ssize_t FaultyFileAccess::write(int fd, const void *buffer, std::size_t count) {
    const ssize_t result = moving(FileCall::Write, fd, count, [&](std::size_t part) {
        return m_inner.write(fd, buffer, part);
    });
    countWrite(fd, count, result);
    return result;
}

ssize_t FaultyFileAccess::pread(int fd, void *buffer, std::size_t count, off_t offset) {
    return moving(FileCall::Pread, fd, count,
                  [&](std::size_t part) { return m_inner.pread(fd, buffer, part, offset); });
}

ssize_t FaultyFileAccess::pwrite(int fd, const void *buffer, std::size_t count, off_t offset) {
    const ssize_t result = moving(FileCall::Pwrite, fd, count, [&](std::size_t part) {
        return m_inner.pwrite(fd, buffer, part, offset);
    });
    countWrite(fd, count, result);
    return result;
}

ssize_t FaultyFileAccess::copy_file_range(int fdIn, off_t *offsetIn, int fdOut, off_t *offsetOut,
                                          std::size_t count, unsigned int flags) {
    // The fault is tied to the destination: struckFirstDescriptor compares fdOut, not fdIn.
    return moving(FileCall::CopyFileRange, fdOut, count, [&](std::size_t part) {
        return m_inner.copy_file_range(fdIn, offsetIn, fdOut, offsetOut, part, flags);
    });
}

int FaultyFileAccess::ftruncate(int fd, off_t length) {
    return movingNothing(FileCall::Ftruncate, fd, [&] { return m_inner.ftruncate(fd, length); });
}

int FaultyFileAccess::fchmod(int fd, mode_t mode) {
    return movingNothing(FileCall::Fchmod, fd, [&] { return m_inner.fchmod(fd, mode); });
}

int FaultyFileAccess::fchown(int fd, uid_t owner, gid_t group) {
    return movingNothing(FileCall::Fchown, fd, [&] { return m_inner.fchown(fd, owner, group); });
}

int FaultyFileAccess::rename(const char *from, const char *to) {
    return movingNothing(FileCall::Rename, -1, [&] { return m_inner.rename(from, to); });
}

int FaultyFileAccess::unlink(const char *path) {
    return movingNothing(FileCall::Unlink, -1, [&] { return m_inner.unlink(path); });
}

int FaultyFileAccess::close(int fd) {
    m_open.erase(fd);
    const bool wrote = m_wrote.erase(fd) > 0;
    // Must be read before effectFor, which sets m_struck when this close is the first strike.
    // effectFor in turn must run before m_firstFd is cleared, or a struck close of the first
    // descriptor would not be recognised.
    const bool firstBefore = m_struck;
    const int *effect = effectFor(FileCall::Close, fd);
    if (fd == m_firstFd)
        m_firstFd = -1;                   // a later open may be given the same number
    const int result = m_inner.close(fd); // Linux releases the descriptor even when close fails
    if (effect == nullptr)
        return result;
    if (!firstBefore)
        m_closedAfterWriting = wrote;
    // Sets errno after the real close, which could otherwise overwrite it.
    return fail(*effect == ShortTransfer ? EIO : *effect);
}

int FaultyFileAccess::flock(int fd, int operation) {
    return movingNothing(FileCall::Flock, fd, [&] { return m_inner.flock(fd, operation); });
}

int FaultyFileAccess::fdatasync(int fd) {
    return movingNothing(FileCall::Fdatasync, fd, [&] { return m_inner.fdatasync(fd); });
}

int FaultyFileAccess::fsync(int fd) {
    return movingNothing(FileCall::Fsync, fd, [&] { return m_inner.fsync(fd); });
}

} // namespace romtext::testing

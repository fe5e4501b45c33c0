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
    }
    return "?";
}

FaultyFileAccess::FaultyFileAccess(FileAccess &inner, Fault fault)
    : m_inner(inner)
    , m_fault(std::move(fault)) {}

const int *FaultyFileAccess::effectFor(FileCall call, int fd) {
    const int number = ++m_calls.at(static_cast<std::size_t>(call));
    const bool firstDescriptor = call == FileCall::Open ? number == 1 : fd == m_firstFd;
    if (call != m_fault.call || number < m_fault.nth || m_fault.effects.empty())
        return nullptr;
    const auto index = static_cast<std::size_t>(number - m_fault.nth);
    const int *effect = nullptr;
    if (index < m_fault.effects.size())
        effect = &m_fault.effects[index];
    else if (m_fault.lastRepeats)
        effect = &m_fault.effects.back();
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

int FaultyFileAccess::failMovingNothing(int effect) {
    return fail(effect == ShortTransfer ? EIO : effect);
}

template <typename Transfer>
ssize_t FaultyFileAccess::shortTransfer(std::size_t count, Transfer transfer) {
    return count / 2 == 0 ? 0 : transfer(count / 2);
}

void FaultyFileAccess::countWrite(int fd, std::size_t count, ssize_t result) {
    if (count > 0 && result <= 0)
        ++m_refusedWrites;
    else if (result > 0)
        m_wrote.insert(fd);
}

int FaultyFileAccess::writesRefusedAfterTheFirst() const {
    return m_refusedWrites > 1 ? m_refusedWrites - 1 : 0;
}

int FaultyFileAccess::open(const char *path, int flags) {
    ++m_opens;
    if (const int *effect = effectFor(FileCall::Open, -1))
        return failMovingNothing(*effect);
    const int fd = m_inner.open(path, flags);
    if (fd >= 0)
        m_open.insert(fd);
    if (m_opens == 1)
        m_firstFd = fd;
    return fd;
}

int FaultyFileAccess::fstat(int fd, struct stat *status) {
    if (const int *effect = effectFor(FileCall::Fstat, fd))
        return failMovingNothing(*effect);
    return m_inner.fstat(fd, status);
}

ssize_t FaultyFileAccess::pread(int fd, void *buffer, std::size_t count, off_t offset) {
    const auto read = [&](std::size_t part) { return m_inner.pread(fd, buffer, part, offset); };
    if (const int *effect = effectFor(FileCall::Pread, fd))
        return *effect == ShortTransfer ? shortTransfer(count, read) : fail(*effect);
    return read(count);
}

ssize_t FaultyFileAccess::pwrite(int fd, const void *buffer, std::size_t count, off_t offset) {
    const auto write = [&](std::size_t part) { return m_inner.pwrite(fd, buffer, part, offset); };
    ssize_t result = 0;
    if (const int *effect = effectFor(FileCall::Pwrite, fd))
        result = *effect == ShortTransfer ? shortTransfer(count, write) : fail(*effect);
    else
        result = write(count);
    countWrite(fd, count, result);
    return result;
}

int FaultyFileAccess::close(int fd) {
    m_open.erase(fd);
    const bool wrote = m_wrote.erase(fd) > 0;
    const bool firstBefore = m_struck;
    const int *effect = effectFor(FileCall::Close, fd);
    if (fd == m_firstFd)
        m_firstFd = -1;                   // a later open may be given the same number
    const int result = m_inner.close(fd); // Linux releases the descriptor even when close fails
    if (effect == nullptr)
        return result;
    if (!firstBefore)
        m_closedAfterWriting = wrote;
    return failMovingNothing(*effect);
}

int FaultyFileAccess::flock(int fd, int operation) {
    if (const int *effect = effectFor(FileCall::Flock, fd))
        return failMovingNothing(*effect);
    return m_inner.flock(fd, operation);
}

int FaultyFileAccess::fdatasync(int fd) {
    if (const int *effect = effectFor(FileCall::Fdatasync, fd))
        return failMovingNothing(*effect);
    return m_inner.fdatasync(fd);
}

} // namespace romtext::testing

/*
 * Moves bytes between memory and descriptors the caller supplies, turning each failed system call
 * into an Error value. Reads and writes alike go through one loop, which absorbs short transfers
 * and interruptions, so a request either moves every byte or fails with the offset it got to. A
 * size comes from fstat when an object is made; after that FdOutput adjusts its own as writes and
 * resizes succeed. Errors made here leave role at its default, so which file failed is for the
 * caller to say.
 */
#include "patches/fd_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace patches {

namespace {

Result<std::uint64_t> sizeOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::unexpected(Error{.kind = ErrorKind::ReadFailed, .systemError = errno});
    return static_cast<std::uint64_t>(status.st_size);
}

// An offset the kernel cannot take is refused as the kernel would refuse it.
bool representable(std::uint64_t offset, std::size_t count) {
    // The sum offset + count is not formed, since it could wrap. With offset = most - 10, a count
    // of 10 passes and 11 is refused.
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= most && count <= most - offset;
}

// Repeats call until count bytes from offset have moved: call moves what it can from done bytes
// on and gives what its system call gave. kind is ReadFailed or WriteFailed; a read that moves
// nothing has met the file's end.
template <typename Call>
Result<void> whole(ErrorKind kind, std::uint64_t offset, std::size_t count, Call call) {
    // Checked once for the whole range, this also keeps the callers' casts of offset + done to
    // off_t from losing bits.
    if (!representable(offset, count))
        return std::unexpected(Error{.kind = kind, .offset = offset, .systemError = EINVAL});
    std::size_t done = 0;
    while (done < count) {
        const ssize_t moved = call(done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return std::unexpected(
                Error{.kind = kind, .offset = offset + done, .systemError = errno});
        // Going round again after a zero could loop forever. A read of 100 bytes at 50 from a file
        // that ends at 120 moves 70, then 0, and gives EndedEarly at 120. A write that moves
        // nothing sets no errno, so EIO is given.
        if (moved == 0)
            return std::unexpected(
                kind == ErrorKind::ReadFailed
                    ? Error{.kind = ErrorKind::EndedEarly, .offset = offset + done}
                    : Error{.kind = kind, .offset = offset + done, .systemError = EIO});
        done += static_cast<std::size_t>(moved);
    }
    return {};
}

Result<void> readAt(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    return whole(ErrorKind::ReadFailed, offset, buffer.size(), [&](std::size_t done) {
        return ::pread(fd, buffer.data() + done, buffer.size() - done,
                       static_cast<off_t>(offset + done));
    });
}

} // namespace

Result<FdSource> FdSource::over(int fd) {
    const auto size = sizeOf(fd);
    if (!size)
        return std::unexpected(size.error());
    return FdSource(fd, *size);
}

Result<void> FdSource::read(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    return readAt(m_fd, offset, buffer);
}

Result<FdOutput> FdOutput::over(int fd) {
    const auto size = sizeOf(fd);
    if (!size)
        return std::unexpected(size.error());
    return FdOutput(fd, *size);
}

Result<void> FdOutput::read(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    return readAt(m_fd, offset, buffer);
}

Result<void> FdOutput::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    auto written = whole(ErrorKind::WriteFailed, offset, bytes.size(), [&](std::size_t done) {
        return ::pwrite(m_fd, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset + done));
    });
    // Writing inside the file must not shrink the count: at size 100, 20 bytes at 90 make it 110,
    // while 20 at 10 leave it.
    if (written)
        m_size = std::max(m_size, offset + bytes.size());
    return written;
}

Result<void> FdOutput::resize(std::uint64_t size) {
    if (!representable(size, 0))
        return std::unexpected(
            Error{.kind = ErrorKind::WriteFailed, .offset = size, .systemError = EFBIG});
    int status = ::ftruncate(m_fd, static_cast<off_t>(size));
    while (status != 0 && errno == EINTR)
        status = ::ftruncate(m_fd, static_cast<off_t>(size));
    if (status != 0)
        return std::unexpected(
            Error{.kind = ErrorKind::WriteFailed, .offset = size, .systemError = errno});
    m_size = size;
    return {};
}

Result<void> FdSink::write(std::span<const std::uint8_t> bytes) {
    // write(2) takes no position, so m_written serves only to place a failure in the patch.
    auto written = whole(ErrorKind::WriteFailed, m_written, bytes.size(), [&](std::size_t done) {
        return ::write(m_fd, bytes.data() + done, bytes.size() - done);
    });
    if (written)
        m_written += bytes.size();
    return written;
}

} // namespace patches

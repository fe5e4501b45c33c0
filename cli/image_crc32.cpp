/*
 * Reads a file from start to end, feeding each chunk into a running CRC32 and counting its bytes.
 * The open, reads and close go through the given FileAccess, and a failure comes back as a
 * FieldError with the path and the errno of the failed call.
 */
#include "cli/image_crc32.h"

#include "patches/crc32.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <span>
#include <utility>

namespace cli {

namespace {

// The whole image's failure: no row, no position.
std::unexpected<romtext::FieldError> failed(romtext::FieldFailure kind, const std::string &path,
                                            int systemError) {
    romtext::FieldError error;
    error.kind = kind;
    error.file = path;
    error.systemError = systemError;
    return std::unexpected(std::move(error));
}

} // namespace

std::expected<ImageRecord, romtext::FieldError> ImageSizeAndCrc32(romtext::FileAccess &files,
                                                                  const std::string &path) {
    const int fd = files.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(romtext::FieldFailure::CannotOpen, path, errno);
    // An empty file leaves both at 0.
    ImageRecord image{0, 0};
    std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
    int failure = 0;
    for (;;) {
        // The bytes counted so far are the next offset, so a short read skips nothing: after 65536
        // and then 100 bytes, reading goes on at 65636.
        const ssize_t got =
            files.pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(image.size));
        if (got < 0 && errno == EINTR)
            continue;
        // Kept here because the close below may overwrite errno.
        if (got < 0)
            failure = errno;
        if (got <= 0)
            break;
        image.crc32 =
            patches::crc32(image.crc32, std::span(chunk).first(static_cast<std::size_t>(got)));
        image.size += static_cast<std::uint64_t>(got);
    }
    static_cast<void>(files.close(fd));
    if (failure != 0)
        return failed(romtext::FieldFailure::CannotRead, path, failure);
    return image;
}

} // namespace cli

#include "romtext/ascii_control.h"

#include "romtext/code_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace romtext {

namespace {

constexpr std::size_t ByteValues = std::numeric_limits<std::uint8_t>::max() + 1;
constexpr std::size_t AsciiValues = 128;

// For each byte, the index of its character in the code table plus one; 0 for no character.
constexpr std::array<std::uint8_t, ByteValues> DecodeIndex = [] {
    std::array<std::uint8_t, ByteValues> index{};
    for (std::size_t i = 0; i < CodeTable.size(); ++i)
        index.at(CodeTable.at(i).byte) = static_cast<std::uint8_t>(i + 1);
    return index;
}();

// For each ASCII character, its byte; nothing for a character outside the code table.
constexpr std::array<std::optional<std::uint8_t>, AsciiValues> EncodeIndex = [] {
    std::array<std::optional<std::uint8_t>, AsciiValues> index{};
    for (const CodeEntry &entry : CodeTable)
        index.at(static_cast<std::size_t>(entry.character)) = entry.byte;
    return index;
}();

// One field's place in the file.
struct Span {
    off_t offset;
    std::size_t count;
};

// Reads or writes count bytes at offset, going on after a short count; the bytes done so far.
template <typename Transfer> std::size_t transferAll(Span span, Transfer transfer) {
    std::size_t done = 0;
    while (done < span.count) {
        const ssize_t result =
            transfer(done, span.count - done, span.offset + static_cast<off_t>(done));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        done += static_cast<std::size_t>(result);
    }
    return done;
}

} // namespace

ASCIIControl::ASCIIControl(FileAccess &files)
    : m_files(files) {}

std::optional<std::uint8_t> ASCIIControl::EncodeChar(std::string_view ch) {
    if (ch.size() != 1)
        return std::nullopt;
    const auto code = static_cast<unsigned char>(ch.front());
    if (code >= AsciiValues)
        return std::nullopt;
    return EncodeIndex.at(code);
}

std::string_view ASCIIControl::DecodeByte(std::uint8_t byte) {
    const std::uint8_t index = DecodeIndex.at(byte);
    if (index == 0)
        return {};
    return {&CodeTable.at(index - 1U).character, 1};
}

namespace {

// One call's view of the ROM image: which file, and which field the errors name.
class RomCall {
public:
    RomCall(FileAccess &files, const std::string &path, std::int32_t firstPosition)
        : m_files(files)
        , m_path(path)
        , m_firstPosition(firstPosition) {}

    [[nodiscard]] FieldError error(FieldFailure kind, int systemError = 0) const {
        FieldError error;
        error.kind = kind;
        error.file = m_path;
        error.firstPosition = m_firstPosition;
        error.systemError = systemError;
        return error;
    }

    [[nodiscard]] std::unexpected<FieldError> fail(FieldFailure kind, int systemError = 0) const {
        return std::unexpected(error(kind, systemError));
    }

    // The file holds fileSize bytes, so position lies past its end.
    [[nodiscard]] std::unexpected<FieldError> tooShort(std::int64_t fileSize,
                                                       std::int64_t position) const {
        FieldError shortFile = error(FieldFailure::TooShort);
        shortFile.fileSize = fileSize;
        shortFile.position = position;
        return std::unexpected(std::move(shortFile));
    }

    // The field's place in the file, when the numbers name one.
    [[nodiscard]] std::expected<Span, FieldError> span(std::int16_t lastIndex) const {
        if (m_firstPosition < 1 || lastIndex < 0 ||
            m_firstPosition > std::numeric_limits<std::int32_t>::max() - lastIndex)
            return fail(FieldFailure::InvalidPosition);
        return Span{static_cast<off_t>(m_firstPosition) - 1,
                    static_cast<std::size_t>(lastIndex) + 1};
    }

    // Whether an open for writing checks the process's file-size limit: once a command, by the
    // hold that checks the whole span it writes.
    enum class Limit { Check, CheckedByTheCommand };

    // Opens the ROM image and checks that it holds every position up to lastPosition, and that it
    // is sameFile when that is given; gives the file's status through found when asked.
    [[nodiscard]] std::expected<OpenFile, FieldError>
    open(Access access, std::int32_t lastPosition, struct stat *found = nullptr,
         std::optional<FileIdentity> sameFile = std::nullopt, Limit limit = Limit::Check) const {
        if (m_path.empty())
            return fail(FieldFailure::NoImageOpen);
        if (m_firstPosition < 1 || lastPosition < m_firstPosition)
            return fail(FieldFailure::InvalidPosition);

        // O_NONBLOCK keeps a FIFO or a device from blocking the open; such a path is refused
        // below. O_RDWR even for writing, since a failed write puts the old bytes back.
        const int mode = access == Access::Read ? O_RDONLY : O_RDWR;
        const int flags = mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        int fd = m_files.open(m_path.c_str(), flags);
        while (fd < 0 && errno == EINTR)
            fd = m_files.open(m_path.c_str(), flags);
        if (fd < 0) {
            FieldError cannotOpen = error(FieldFailure::CannotOpen, errno);
            cannotOpen.access = access;
            return std::unexpected(std::move(cannotOpen));
        }
        OpenFile file(m_files, fd);

        struct stat status {};
        if (m_files.fstat(fd, &status) != 0)
            return fail(FieldFailure::CannotStat, errno);
        if (!S_ISREG(status.st_mode))
            return fail(FieldFailure::NotRegularFile);
        if (sameFile && *sameFile != FileIdentity{status.st_dev, status.st_ino})
            return fail(FieldFailure::ReplacedMeanwhile);
        // Said of the position, not of the field: a check over many fields names the first of
        // them but may fail at the last.
        if (status.st_size < static_cast<off_t>(lastPosition))
            return tooShort(status.st_size, lastPosition);
        // The kernel refuses a write at or past the process's file-size limit even inside the
        // file, and first raises SIGXFSZ, which ends the program with the field half-written.
        rlimit fileSize{};
        if (access == Access::Write && limit == Limit::Check &&
            ::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY &&
            fileSize.rlim_cur < static_cast<rlim_t>(lastPosition)) {
            FieldError beyond = error(FieldFailure::FileSizeLimit);
            beyond.limit = static_cast<std::int64_t>(fileSize.rlim_cur);
            beyond.position = lastPosition;
            return std::unexpected(std::move(beyond));
        }
        if (found != nullptr)
            *found = status;
        return file;
    }

    // The bytes of the span.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, FieldError> read(const OpenFile &file,
                                                                            Span at) const {
        std::vector<std::uint8_t> bytes(at.count);
        errno = 0;
        const std::size_t done =
            transferAll(at, [&](std::size_t from, std::size_t count, off_t offset) {
                return m_files.pread(file.fd(), bytes.data() + from, count, offset);
            });
        if (done != at.count) {
            // A file that ends early was cut short after it was checked.
            if (errno == 0)
                return tooShort(at.offset + static_cast<off_t>(done),
                                at.offset + static_cast<off_t>(at.count));
            return fail(FieldFailure::CannotRead, errno);
        }
        return bytes;
    }

    // Writes bytes over the span; how many reached the file, and errno's value when not all did.
    [[nodiscard]] std::pair<std::size_t, int> write(const OpenFile &file, Span at,
                                                    std::span<const std::uint8_t> bytes) const {
        errno = 0;
        const std::size_t done =
            transferAll(at, [&](std::size_t from, std::size_t count, off_t offset) {
                return m_files.pwrite(file.fd(), bytes.data() + from, count, offset);
            });
        return {done, done == at.count ? 0 : errno};
    }

    [[nodiscard]] std::expected<void, FieldError> close(OpenFile &file) const {
        if (file.close() != 0)
            return fail(FieldFailure::CannotClose, errno);
        return {};
    }

    // Writes bytes over the span of an open file and closes it; a write that fails part-way puts
    // the old bytes back as far as the file takes them.
    [[nodiscard]] std::expected<void, FieldError>
    writeOver(OpenFile &file, Span at, std::span<const std::uint8_t> bytes,
              std::span<const std::uint8_t> old) const {
        const auto [written, error] = write(file, at, bytes);
        if (written != at.count) {
            const std::size_t restored = write(file, Span{at.offset, written}, old).first;
            return fail(restored == written ? FieldFailure::CannotWrite
                                            : FieldFailure::CannotWriteNorRestore,
                        error);
        }
        return close(file);
    }

    // The span of bytes written from the field's first position on, when their count names one.
    [[nodiscard]] std::expected<Span, FieldError>
    spanOf(std::span<const std::uint8_t> bytes) const {
        if (bytes.empty() ||
            bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()) + 1)
            return fail(FieldFailure::InvalidPosition);
        return span(static_cast<std::int16_t>(bytes.size() - 1));
    }

private:
    FileAccess &m_files;
    const std::string &m_path;
    std::int32_t m_firstPosition;
};

} // namespace

std::expected<ImageHold, FieldError> ASCIIControl::Hold(Access access, std::int32_t firstPosition,
                                                        std::int32_t lastPosition) const {
    const RomCall rom(m_files, m_romPath, firstPosition);
    struct stat status {};
    auto file = rom.open(access, lastPosition, &status);
    if (!file)
        return std::unexpected(std::move(file.error()));
    return ImageHold(std::move(*file), FileIdentity{status.st_dev, status.st_ino}, status.st_size,
                     access, m_romPath, firstPosition);
}

std::expected<void, FieldError> ASCIIControl::CheckRom(Access access, std::int32_t firstPosition,
                                                       std::int32_t lastPosition) const {
    auto hold = Hold(access, firstPosition, lastPosition);
    if (!hold)
        return std::unexpected(std::move(hold.error()));
    return hold->Release();
}

std::expected<std::vector<std::uint8_t>, FieldError>
ASCIIControl::ReadBytes(std::int32_t firstPosition, std::int16_t lastIndex,
                        std::optional<FileIdentity> sameFile) const {
    const RomCall rom(m_files, m_romPath, firstPosition);
    const auto span = rom.span(lastIndex);
    if (!span)
        return std::unexpected(span.error());
    auto file = rom.open(Access::Read, firstPosition + lastIndex, nullptr, sameFile);
    if (!file)
        return std::unexpected(std::move(file.error()));
    auto bytes = rom.read(*file, *span);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (auto closed = rom.close(*file); !closed)
        return std::unexpected(std::move(closed.error()));
    return bytes;
}

std::expected<std::string, FieldError> ASCIIControl::ReadField(std::int32_t firstPosition,
                                                               std::int16_t lastIndex) const {
    const auto bytes = ReadBytes(firstPosition, lastIndex);
    if (!bytes)
        return std::unexpected(bytes.error());
    return DecodeField(*bytes);
}

std::string ASCIIControl::DecodeField(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes)
        text += DecodeByte(byte);
    return text;
}

std::vector<std::uint8_t> ASCIIControl::EncodeField(SelectableText &box, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        box.setSelectionStart(static_cast<int>(i));
        box.setSelectionLength(1);
        bytes[i] = EncodeChar(box.selectedText()).value_or(0x00);
    }
    return bytes;
}

std::expected<void, FieldError> ASCIIControl::WriteField(std::int32_t firstPosition,
                                                         std::int16_t lastIndex,
                                                         SelectableText &box) const {
    const RomCall rom(m_files, m_romPath, firstPosition);
    const auto span = rom.span(lastIndex);
    if (!span)
        return std::unexpected(span.error());
    return WriteBytes(firstPosition, EncodeField(box, span->count));
}

std::expected<void, FieldError>
ASCIIControl::WriteBytes(std::int32_t firstPosition, std::span<const std::uint8_t> bytes,
                         std::optional<FileIdentity> sameFile) const {
    const RomCall rom(m_files, m_romPath, firstPosition);
    const auto span = rom.spanOf(bytes);
    if (!span)
        return std::unexpected(span.error());
    const auto last = static_cast<std::int32_t>(span->offset + static_cast<off_t>(span->count));
    auto file = rom.open(Access::Write, last, nullptr, sameFile);
    if (!file)
        return std::unexpected(std::move(file.error()));
    // Read before writing: the old bytes are what a write that fails part-way puts back.
    const auto old = rom.read(*file, *span);
    if (!old)
        return std::unexpected(old.error());
    return rom.writeOver(*file, *span, bytes, *old);
}

ImageHold::ImageHold(OpenFile file, FileIdentity identity, off_t size, Access access,
                     std::string path, std::int32_t firstPosition)
    : m_file(std::move(file))
    , m_identity(identity)
    , m_size(size)
    , m_access(access)
    , m_path(std::move(path))
    , m_firstPosition(firstPosition) {}

std::unexpected<FieldError> ImageHold::fail(FieldFailure kind, int error) const {
    return RomCall(m_file.files(), m_path, m_firstPosition).fail(kind, error);
}

std::expected<void, FieldError> ImageHold::Lock() {
    // Another command's lock lasts as long as its command, well under a second; a program that
    // holds it longer is writing the file in its own time.
    constexpr auto patience = std::chrono::milliseconds(300);
    constexpr auto pause = std::chrono::milliseconds(10);
    FileAccess &files = m_file.files();
    const int operation = (m_access == Access::Read ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (files.flock(m_file.fd(), operation) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS)
            return {};
        if (error != EWOULDBLOCK)
            return fail(FieldFailure::CannotLock, error);
        if (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(pause);
            continue;
        }
        // A shared lock taken where the exclusive one was refused tells that only readers are
        // in the way; it is let go at once, as the command fails.
        if (m_access == Access::Write && files.flock(m_file.fd(), LOCK_SH | LOCK_NB) == 0) {
            static_cast<void>(files.flock(m_file.fd(), LOCK_UN));
            return fail(FieldFailure::LockedByReader);
        }
        return fail(FieldFailure::LockedByWriter);
    }
    return {};
}

std::expected<std::vector<std::uint8_t>, FieldError>
ImageHold::Read(std::int32_t firstPosition, std::int32_t lastPosition) const {
    const RomCall rom(m_file.files(), m_path, m_firstPosition);
    if (firstPosition < 1 || lastPosition < firstPosition)
        return rom.fail(FieldFailure::InvalidPosition);
    // As far as the file reached when the hold opened it: a read that stops short of that is a
    // failure, not the end of the file.
    const off_t offset = static_cast<off_t>(firstPosition) - 1;
    const std::size_t count =
        std::min(static_cast<std::size_t>(lastPosition - firstPosition) + 1,
                 static_cast<std::size_t>(std::max(m_size - offset, off_t{0})));
    return rom.read(m_file, Span{offset, count});
}

std::expected<void, FieldError> ImageHold::WriteOneField(std::int32_t firstPosition,
                                                         std::span<const std::uint8_t> bytes,
                                                         std::span<const std::uint8_t> old) const {
    const RomCall rom(m_file.files(), m_path, firstPosition);
    const auto span = rom.spanOf(bytes);
    if (!span || old.size() != bytes.size())
        return rom.fail(FieldFailure::InvalidPosition);
    const auto last = static_cast<std::int32_t>(span->offset + static_cast<off_t>(span->count));
    auto file =
        rom.open(Access::Write, last, nullptr, m_identity, RomCall::Limit::CheckedByTheCommand);
    if (!file)
        return std::unexpected(std::move(file.error()));
    return rom.writeOver(*file, *span, bytes, old);
}

std::expected<void, FieldError> ImageHold::Write(std::int32_t firstPosition,
                                                 std::span<const std::uint8_t> bytes) const {
    const RomCall rom(m_file.files(), m_path, firstPosition);
    const auto span = rom.spanOf(bytes);
    if (!span)
        return std::unexpected(span.error());
    const auto [written, error] = rom.write(m_file, *span, bytes);
    if (written != span->count)
        return rom.fail(FieldFailure::CannotWriteNorRestore, error);
    return {};
}

std::expected<void, FieldError> ImageHold::Flush() const {
    if (m_file.files().fdatasync(m_file.fd()) != 0)
        return fail(FieldFailure::CannotFlush, errno);
    return {};
}

std::expected<void, FieldError> ImageHold::Release() {
    if (m_file.close() != 0)
        return fail(FieldFailure::CannotClose, errno);
    return {};
}

} // namespace romtext

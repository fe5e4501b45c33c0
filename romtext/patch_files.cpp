/*
 * Makes patches, applies them and takes digests of an image through the patch library, with the
 * files reached through FileAccess. SeamSource, NewFileOutput and NewFileSink adapt open files to
 * the library's byte interfaces; the two that write keep the toolkit's own error, to be reported
 * in place of the library's. Both functions that make a patch open their input, describe the
 * target as a byte source and meet in makeInto. A result goes into a NewFile, which is committed
 * only after the library has succeeded, and a failing step returns early as a PatchFailure.
 */
#include "romtext/patch_files.h"

#include "romtext/copier_header.h"

#include "patches/overlay_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace romtext {

namespace {

using patches::ErrorKind;

std::unexpected<PatchFailure> failed(FileError error) {
    return std::unexpected(PatchFailure(std::move(error)));
}

std::unexpected<PatchFailure> failed(patches::Error error) {
    return std::unexpected(PatchFailure(error));
}

std::unexpected<PatchFailure> failed(FieldError error) {
    return std::unexpected(PatchFailure(std::move(error)));
}

// A toolkit error in a byte interface, as the patch library takes it: the call's first byte and
// the system's error; a read that met the file's end met it early.
patches::Error libraryError(const FileError &error, std::uint64_t offset) {
    if (error.kind == FileError::Kind::CannotRead && error.systemError == 0)
        return {.kind = ErrorKind::EndedEarly, .offset = offset};
    // Any kind but CannotRead counts as a failed write. EIO fills in for a system error of 0, so
    // that both of these kinds carry a cause.
    return {.kind = error.kind == FileError::Kind::CannotRead ? ErrorKind::ReadFailed
                                                              : ErrorKind::WriteFailed,
            .offset = offset,
            .systemError = error.systemError == 0 ? EIO : error.systemError};
}

patches::Result<void> readFrom(const OpenFile &file, std::uint64_t offset,
                               std::span<std::uint8_t> buffer) {
    if (auto read = ReadAt(file, offset, buffer); !read)
        return std::unexpected(libraryError(read.error(), offset));
    return {};
}

// A file open through the seam, read by position, of the length it had when it was opened.
class SeamSource final : public patches::ByteSource {
public:
    // Keeps a pointer into input, so the OpenInput must stay alive and unmoved for as long as the
    // source is used.
    explicit SeamSource(const OpenInput &input)
        : m_file(&input.file)
        , m_size(input.size) {}

    // The length from the opening, so the library sees one size throughout even if the file grows
    // meanwhile.
    [[nodiscard]] std::uint64_t size() const override { return m_size; }
    [[nodiscard]] patches::Result<void> read(std::uint64_t offset,
                                             std::span<std::uint8_t> buffer) const override {
        return readFrom(*m_file, offset, buffer);
    }

private:
    const OpenFile *m_file;
    std::uint64_t m_size;
};

// The new file a patch's result is written into, read back as it is written. The toolkit's error
// of a write that fails is kept, to be reported as the new file's.
class NewFileOutput final : public patches::ByteOutput {
public:
    explicit NewFileOutput(const NewFile &file)
        : m_file(&file.file()) {}

    // Empty unless a write or a resize failed. A failed read back is not kept, so the library's
    // error stands for it.
    [[nodiscard]] const std::optional<FileError> &failure() const { return m_failure; }

    [[nodiscard]] std::uint64_t size() const override { return m_size; }
    [[nodiscard]] patches::Result<void> read(std::uint64_t offset,
                                             std::span<std::uint8_t> buffer) const override {
        return readFrom(*m_file, offset, buffer);
    }
    [[nodiscard]] patches::Result<void> write(std::uint64_t offset,
                                              std::span<const std::uint8_t> bytes) override {
        if (auto written = WriteAt(*m_file, offset, bytes); !written)
            return keep(std::move(written.error()), offset);
        // A write inside the file leaves the size alone and one past its end raises it: at size
        // 100, 10 bytes at offset 95 give 105, while at 40 they leave 100.
        m_size = std::max(m_size, offset + bytes.size());
        return {};
    }
    [[nodiscard]] patches::Result<void> resize(std::uint64_t size) override {
        // ftruncate goes both ways, cutting bytes off or adding zeros. m_size changes only after
        // it succeeds, so that size() keeps agreeing with the file.
        if (m_file->files().ftruncate(m_file->fd(), static_cast<off_t>(size)) != 0) {
            FileError error;
            error.kind = FileError::Kind::CannotWrite;
            error.path = m_file->path();
            error.systemError = errno;
            return keep(std::move(error), size);
        }
        m_size = size;
        return {};
    }

private:
    std::unexpected<patches::Error> keep(FileError error, std::uint64_t offset) {
        // Translated first, because the next line moves error away.
        const patches::Error library = libraryError(error, offset);
        m_failure = std::move(error);
        return std::unexpected(library);
    }

    const OpenFile *m_file;
    std::uint64_t m_size = 0; // a new file starts empty
    std::optional<FileError> m_failure;
};

// The new file a patch is written into, front to back, keeping the toolkit's error of a write
// that fails, which says what the target holds.
class NewFileSink final : public patches::ByteSink {
public:
    explicit NewFileSink(const NewFile &file)
        : m_file(&file) {}

    [[nodiscard]] const std::optional<FileError> &failure() const { return m_failure; }

    [[nodiscard]] patches::Result<void> write(std::span<const std::uint8_t> bytes) override {
        const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        if (auto written = m_file->Write(text); !written) {
            m_failure = std::move(written.error());
            return std::unexpected(patches::Error{.kind = ErrorKind::WriteFailed,
                                                  .role = patches::Role::Patch,
                                                  .offset = m_written,
                                                  .systemError = m_failure->systemError});
        }
        // Advances only after a whole write, so the offset in a failure is the start of the block
        // that failed, not the exact byte.
        m_written += bytes.size();
        return {};
    }

private:
    const NewFile *m_file;
    std::uint64_t m_written = 0;
    std::optional<FileError> m_failure;
};

// Which rows' fields a stretch of differing bytes reaches, and how many of its bytes lie in no
// field. Only the table's span is looked at byte by byte: it is a few hundred bytes.
void placeStretch(const patches::Stretch &stretch, PatchMade &made) {
    // Positions count from 1 and offsets from 0. A field at positions 11 to 14 covers offsets 10
    // to 13, so its last position, 14, is already the exclusive end. This relies on the table's
    // first row starting lowest and its last row ending highest.
    constexpr auto TableStart = static_cast<std::uint64_t>(FieldTable.front().firstPosition - 1);
    constexpr auto TableEnd = static_cast<std::uint64_t>(FieldTable.back().lastPosition());
    const std::uint64_t end = stretch.offset + stretch.length;
    // The whole stretch counts as outside at first, and each byte found in a field is taken off
    // again. With the field at offsets 10 to 13, a stretch of 6 bytes at offset 8 adds 6, then
    // loses 4, leaving 2.
    made.bytesOutsideFields += stretch.length;
    for (std::uint64_t at = std::max(stretch.offset, TableStart); at < std::min(end, TableEnd);
         ++at) {
        // The search does not stop at the first match: a byte shared by two rows marks both, and
        // this flag takes it off the count only once.
        bool inField = false;
        for (std::size_t row = 0; row < FieldCount; ++row) {
            const auto first = static_cast<std::uint64_t>(FieldTable.at(row).firstPosition - 1);
            if (at >= first &&
                at < first + static_cast<std::uint64_t>(FieldTable[row].byteCount())) {
                made.rows.set(row);
                inField = true;
            }
        }
        if (inField)
            --made.bytesOutsideFields;
    }
}

// Makes the patch from source to target into out, both inputs refused as out.
std::expected<PatchMade, PatchFailure> makeInto(FileAccess &files, patches::PatchFormat format,
                                                const OpenInput &source,
                                                const patches::ByteSource &target,
                                                std::span<const InputFile> inputs,
                                                const std::string &out) {
    auto made = NewFile::Begin(files, out, inputs);
    if (!made)
        return failed(std::move(made.error()));
    NewFileSink sink(*made);
    PatchMade result;
    // The callback fills result while makePatch runs, so on failure it may be half filled; it is
    // then dropped, not returned.
    const auto patch = patches::makePatch(
        format, SeamSource(source), target, sink,
        [&result](const patches::Stretch &stretch) { placeStretch(stretch, result); });
    if (!patch) {
        // The library knows a failed write only as WriteFailed with an offset and a system error.
        // The sink's copy is the toolkit's full error and so is preferred.
        if (const std::optional<FileError> &failure = sink.failure())
            return failed(*failure);
        return failed(patch.error());
    }
    if (auto committed = made->Commit(); !committed)
        return failed(std::move(committed.error()));
    result.patch = *patch;
    return result;
}

// The two files a command reads, open, and what its output may not be.
struct TwoInputs {
    OpenInput first;
    OpenInput second;
    std::array<InputFile, 2> refused;
};

std::expected<TwoInputs, FileError> openBoth(FileAccess &files, const std::string &first,
                                             const std::string &second) {
    auto one = OpenForReading(files, first);
    if (!one)
        return std::unexpected(std::move(one.error()));
    auto other = OpenForReading(files, second);
    if (!other)
        return std::unexpected(std::move(other.error()));
    // Built before the moves below take the two opened files away.
    const std::array<InputFile, 2> refused{InputFile{first, one->identity},
                                           InputFile{second, other->identity}};
    return TwoInputs{std::move(*one), std::move(*other), refused};
}

} // namespace

std::expected<PatchMade, PatchFailure> MakePatchFile(FileAccess &files, patches::PatchFormat format,
                                                     const std::string &source,
                                                     const std::string &target,
                                                     const std::string &out) {
    const auto inputs = openBoth(files, source, target);
    if (!inputs)
        return failed(inputs.error());
    // The target's SeamSource is a temporary that lives until makeInto returns, and inputs, which
    // it points into, lives longer.
    return makeInto(files, format, inputs->first, SeamSource(inputs->second), inputs->refused, out);
}

std::expected<PatchMade, PatchFailure>
MakePatchOfWrites(FileAccess &files, patches::PatchFormat format, const std::string &source,
                  std::span<const FieldWrite> writes, const std::string &out) {
    auto from = OpenForReading(files, source);
    if (!from)
        return failed(std::move(from.error()));
    std::vector<patches::Edit> edits;
    edits.reserve(writes.size());
    // Field positions count from 1 and the library's offsets from 0, so position 1 becomes offset
    // 0. A position must be at least 1, since 0 would wrap to a huge unsigned offset.
    for (const FieldWrite &write : writes)
        edits.push_back({static_cast<std::uint64_t>(write.position - 1), write.bytes});
    // Declared before target, which is laid over it, and so destroyed after it.
    const SeamSource base(*from);
    auto target = patches::OverlaySource::over(base, std::move(edits));
    if (!target) {
        // What fails here is the edited image, not the source as it stands, so the error is given
        // the target's role.
        patches::Error error = target.error();
        error.role = patches::Role::Target;
        return failed(error);
    }
    // The target is no file of its own, so the source is the one input refused as out.
    const std::array<InputFile, 1> inputs{InputFile{source, from->identity}};
    return makeInto(files, format, *from, *target, inputs, out);
}

std::expected<patches::AppliedPatch, PatchFailure> ApplyPatchFile(FileAccess &files,
                                                                  const std::string &image,
                                                                  const std::string &patch,
                                                                  const std::string &out) {
    const auto inputs = openBoth(files, image, patch);
    if (!inputs)
        return failed(inputs.error());
    // Comes after both inputs are open, so a missing input ends the command before this step, and
    // ahead of Begin, so a failure here starts no new file.
    if (auto settled = SettleJournalOfReplaced(files, out); !settled)
        return failed(std::move(settled.error()));
    auto made = NewFile::Begin(files, out, inputs->refused, OtherTargets::Refuse);
    if (!made)
        return failed(std::move(made.error()));
    NewFileOutput output(*made);
    const auto applied =
        patches::applyPatch(SeamSource(inputs->first), SeamSource(inputs->second), output);
    if (!applied) {
        // As in makeInto, the kept write error goes first. A failed read, of an input or of the
        // new file, is reported as the library's error.
        if (const std::optional<FileError> &failure = output.failure())
            return failed(*failure);
        return failed(applied.error());
    }
    // The file holds the result whole before it takes the name: as long as the library wrote it.
    struct stat status {};
    // Asks the system rather than output.size(), which only adds up what the writes reported. A
    // length that differs comes with no errno, so EIO is given; errno is used when fstat itself
    // failed.
    const bool known = files.fstat(made->file().fd(), &status) == 0;
    if (!known || static_cast<std::uint64_t>(status.st_size) != applied->resultSize) {
        FileError error;
        error.kind = FileError::Kind::CannotWrite;
        error.path = out;
        error.systemError = known ? EIO : errno;
        return failed(std::move(error));
    }
    if (auto committed = made->Commit(); !committed)
        return failed(std::move(committed.error()));
    return *applied;
}

std::expected<patches::SourceDigests, PatchFailure> ImageDigests(FileAccess &files,
                                                                 const std::string &path) {
    auto input = OpenForReading(files, path);
    if (!input)
        return failed(std::move(input.error()));
    // LooksHeadered is given the file's length alone, not its contents. When it says yes,
    // digestSource gets the copier header's size, and otherwise 0.
    auto digests = patches::digestSource(SeamSource(*input),
                                         LooksHeadered(input->size) ? CopierHeaderSize : 0);
    if (!digests)
        return failed(digests.error());
    return *digests;
}

} // namespace romtext

#pragma once

#include "romtext/field_error.h"
#include "romtext/file_access.h"
#include "romtext/file_toolkit.h"
#include "romtext/selectable_text.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace romtext {

// One command's own descriptor of the ROM image, open from the command's start to its end beside
// the descriptors each field's call opens and closes: it tells which file the path named, holds
// the command's lock, reads the span of many fields in one call and flushes what the command
// wrote. It closes, and so unlocks, when it goes or on Release. Made by ASCIIControl::Hold.
class ImageHold {
public:
    // Which file the path named when the hold opened it, and how long it was.
    [[nodiscard]] const FileIdentity &identity() const { return m_identity; }
    [[nodiscard]] std::int64_t size() const { return m_size; }
    // The path the hold opened, and the file access it goes through.
    [[nodiscard]] const std::string &path() const { return m_path; }
    [[nodiscard]] FileAccess &files() const { return m_file.files(); }
    // The hold's own descriptor, for a command that copies the whole file.
    [[nodiscard]] const OpenFile &file() const { return m_file; }

    // Takes an advisory lock (flock) on the file without blocking: shared for a hold opened for
    // reading, exclusive for writing, so that two commands never interleave. While another
    // process holds a lock in the way it tries again for about 300 ms, then fails with
    // LockedByWriter, or LockedByReader when every lock in the way is a reader's; fails with
    // CannotLock when the system refuses the lock. Where the file system keeps no locks (flock
    // says ENOLCK, EOPNOTSUPP or ENOSYS: NFS without a lock daemon, some FUSE mounts) the command
    // goes on unlocked, since refusing would leave such an image unusable.
    [[nodiscard]] std::expected<void, FieldError> Lock();

    // The file's bytes at positions firstPosition to lastPosition, fewer when the file ended
    // before lastPosition as the hold opened it. Fails when the read fails or stops short of that
    // length, or the positions name no span.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, FieldError>
    Read(std::int32_t firstPosition, std::int32_t lastPosition) const;

    // Writes one field of a command through an open, a write and a close of its own, as
    // ASCIIControl::WriteBytes does, except that the field's old bytes are given (the command
    // has read them under its lock) and the file-size limit is the hold's to check. Fails as
    // WriteBytes does, ReplacedMeanwhile when the path names another file than the hold's.
    [[nodiscard]] std::expected<void, FieldError>
    WriteOneField(std::int32_t firstPosition, std::span<const std::uint8_t> bytes,
                  std::span<const std::uint8_t> old) const;

    // Writes bytes from firstPosition through the hold's own descriptor, for a command putting
    // back what it wrote. Fails with CannotWriteNorRestore when not all of them go in.
    [[nodiscard]] std::expected<void, FieldError> Write(std::int32_t firstPosition,
                                                        std::span<const std::uint8_t> bytes) const;

    // Puts the file's written data on the device (fdatasync), whichever descriptor wrote them.
    // Fails when the system reports that they did not all get there (an I/O error, a full network
    // file system); the data are then in doubt, and flushing again would not say so.
    [[nodiscard]] std::expected<void, FieldError> Flush() const;

    // Closes the descriptor now, ending the lock, so that a failing close can be reported.
    [[nodiscard]] std::expected<void, FieldError> Release();

private:
    friend class ASCIIControl;
    ImageHold(OpenFile file, FileIdentity identity, off_t size, Access access, std::string path,
              std::int32_t firstPosition);

    [[nodiscard]] std::unexpected<FieldError> fail(FieldFailure kind, int error = 0) const;

    OpenFile m_file;
    FileIdentity m_identity;
    off_t m_size; // the file's length when the hold opened it
    Access m_access;
    std::string m_path;
    std::int32_t m_firstPosition; // the position its errors name
};

// Moves single fields between the ROM image named by RomPath and the editor. Every call opens the
// file, does its work and closes it before it returns: no descriptor outlives a call but a
// command's ImageHold, and there is no copy of the image in memory. Nothing here throws.
class ASCIIControl {
public:
    explicit ASCIIControl(FileAccess &files = SystemFileAccess());

    // The file access every call goes through.
    [[nodiscard]] FileAccess &files() const { return m_files; }

    // The full path of the chosen ROM image; empty until one is chosen.
    [[nodiscard]] const std::string &RomPath() const { return m_romPath; }
    void setRomPath(std::string path) { m_romPath = std::move(path); }

    // The byte of the one character in ch, or nothing when ch is not exactly one character of
    // the code table (empty, longer, or any other character). Case-sensitive.
    [[nodiscard]] static std::optional<std::uint8_t> EncodeChar(std::string_view ch);

    // The one-character text of a byte of the code table, or the empty text for any other byte.
    [[nodiscard]] static std::string_view DecodeByte(std::uint8_t byte);

    // The decoded text of the field covering positions firstPosition to firstPosition + lastIndex;
    // a byte outside the code table adds nothing. Fails, giving no text, when no ROM is chosen
    // (NoImageOpen), the path does not open for reading (CannotOpen) or is not a regular file
    // (NotRegularFile), the file ends before the field does (TooShort), or the read fails
    // (CannotRead).
    [[nodiscard]] std::expected<std::string, FieldError> ReadField(std::int32_t firstPosition,
                                                                   std::int16_t lastIndex) const;

    // The same field's bytes as the file holds them, those outside the code table included, for a
    // caller that must show or compare what the text drops. Fails as ReadField does, and, when
    // sameFile is given, with ReplacedMeanwhile when the path no longer names that file: a
    // command holding the image reads only from the file it holds.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, FieldError>
    ReadBytes(std::int32_t firstPosition, std::int16_t lastIndex,
              std::optional<FileIdentity> sameFile = std::nullopt) const;

    // The text of a field's bytes, as ReadField gives it: a byte outside the code table adds
    // nothing.
    [[nodiscard]] static std::string DecodeField(std::span<const std::uint8_t> bytes);

    // Writes the field from the box's text, one byte per character taken through the box's
    // selection: the text's characters encoded, 0x00 for a character the code table lacks and for
    // every position past the end of the text. Leaves the selection where the last character was
    // taken. Fails before writing any byte when no ROM is chosen, the path is not a regular file
    // that opens for reading and writing, the file ends before the field does, or the process's
    // file-size limit (ulimit -f) stops short of the field's end (FileSizeLimit); never creates or
    // resizes a file. A write that fails part-way puts the field's old bytes back where the file
    // still takes them: CannotWrite when that worked, CannotWriteNorRestore when it did not.
    [[nodiscard]] std::expected<void, FieldError>
    WriteField(std::int32_t firstPosition, std::int16_t lastIndex, SelectableText &box) const;

    // The bytes WriteField puts in a field of count bytes from the box, taken as it takes them.
    [[nodiscard]] static std::vector<std::uint8_t> EncodeField(SelectableText &box,
                                                               std::size_t count);

    // Writes the bytes over the field that starts at firstPosition, as WriteField writes its
    // encoded text: the same checks first and the same putting back when a write fails part-way.
    // Fails as WriteField does, when bytes is empty, and, when sameFile is given, before writing
    // any byte when the path no longer names that file.
    [[nodiscard]] std::expected<void, FieldError>
    WriteBytes(std::int32_t firstPosition, std::span<const std::uint8_t> bytes,
               std::optional<FileIdentity> sameFile = std::nullopt) const;

    // Checks, writing nothing, that the ROM image opens for the given access, is a regular file and
    // holds every position up to lastPosition, and for writing that the file-size limit reaches
    // that far, so that a command over many fields can fail before its first byte. The error names
    // firstPosition as the span's first.
    [[nodiscard]] std::expected<void, FieldError>
    CheckRom(Access access, std::int32_t firstPosition, std::int32_t lastPosition) const;

    // Opens the ROM image for one command and checks it as CheckRom does, failing as it does;
    // the hold is not locked yet.
    [[nodiscard]] std::expected<ImageHold, FieldError>
    Hold(Access access, std::int32_t firstPosition, std::int32_t lastPosition) const;

private:
    FileAccess &m_files;
    std::string m_romPath;
};

} // namespace romtext

#pragma once

#include "romtext/file_access.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The careful way the core moves whole files: one descriptor type, a file read or written whole,
// and a writer that makes a new file appear whole or not at all. Every call goes through the
// file-access seam, so that tests can fail any of them. Nothing here throws.

namespace romtext {

// Which file a path named when it was opened: its device and inode, so that a file put in its
// place (moved over it, or saved by a program that writes a new file and renames it) shows.
struct FileIdentity {
    dev_t device;
    ino_t inode;

    bool operator==(const FileIdentity &) const = default;
};

// The identity of the file a status describes.
[[nodiscard]] inline FileIdentity IdentityOf(const struct stat &status) {
    return {status.st_dev, status.st_ino};
}

// Why a whole file could not be read or written: what failed and its numbers, never words. The
// command-line tool and the windows word each kind themselves.
struct FileError {
    enum class Kind {
        CannotOpen,       // the file does not open for reading
        IsDirectory,      // the file to read or write is a directory
        CannotRead,       // a read, or the status of the open file, failed
        TooLarge,         // the file to read holds more than limit bytes
        SameFileAsInput,  // the file to write is input, which the command reads
        CannotCreate,     // the new file, or a target written directly, cannot be made or opened,
                          // or the target's links cannot be followed
        CannotKeepOwner,  // the new file cannot take the old one's owner and group
        CannotKeepMode,   // the new file cannot take the old one's permissions
        CannotWrite,      // a write failed or took nothing, or the written file did not close
        CannotFlush,      // the new file's data did not reach the device (fdatasync)
        CannotRename,     // the new file cannot be put in the target's place
        CannotSyncFolder, // the folder's names did not reach the device (fsync)
        NotRegularFile,   // a file to read by position, or a target that must appear whole,
                          // is not a regular file of its own (a pipe, a device)
    };

    // What a failed write left at the target; a failed read leaves the file as it was.
    enum class Left {
        AsItWas,        // the target as it was: the old file whole, or still no file
        NewFileInPlace, // the new file is in place, but its name may not be on the device yet
        PartWritten,    // a target written directly (a pipe, a device) may hold part of the bytes
    };

    Kind kind = Kind::CannotOpen;
    std::string path;    // the file as the caller named it
    int systemError = 0; // the system's errno; 0 where the system reported none
    Left left = Left::AsItWas;
    std::size_t limit = 0; // TooLarge: the most bytes the read takes
    std::string input;     // SameFileAsInput: the input as the caller named it
    uid_t owner = 0;       // CannotKeepOwner: the old file's owner
    gid_t group = 0;       // CannotKeepOwner: the old file's group
    mode_t mode = 0;       // CannotKeepMode: the old file's permission bits
};

// A descriptor opened through the seam, closed on every way out of a call unless closed first.
class OpenFile {
public:
    // Takes fd, opened through files, to close; path names it in the errors of ReadAll and
    // WriteAll.
    OpenFile(FileAccess &files, int fd, std::string path = {});
    OpenFile(OpenFile &&other) noexcept;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    OpenFile &operator=(OpenFile &&) = delete;
    ~OpenFile();

    // Opens path through files (open(2) with flags and mode), again after EINTR. Fails with
    // CannotOpen when flags open for reading only, CannotCreate otherwise, and the system's error.
    [[nodiscard]] static std::expected<OpenFile, FileError>
    Open(FileAccess &files, std::string path, int flags, mode_t mode = 0);

    // A descriptor this program holds from elsewhere, such as standard input: read and written
    // through files like any other, and never closed here.
    [[nodiscard]] static OpenFile Borrow(FileAccess &files, int fd, std::string path);

    [[nodiscard]] FileAccess &files() const { return m_files; }
    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] const std::string &path() const { return m_path; }

    // Closes now, so that a failing close can be reported; errno tells why on -1. A borrowed
    // descriptor is let go of, not closed.
    [[nodiscard]] int close();

private:
    FileAccess &m_files;
    int m_fd;
    std::string m_path;
    bool m_owned = true;
};

// Everything from the file's offset to its end (read(2), again after EINTR). Fails with
// CannotRead and the system's error, or TooLarge once there is more than limit bytes.
[[nodiscard]] std::expected<std::string, FileError> ReadAll(const OpenFile &file,
                                                            std::size_t limit);

// Writes all of bytes at the file's offset (write(2)), going on after a short count and EINTR.
// Fails with CannotWrite and the system's error, or with systemError 0 when a write takes nothing.
[[nodiscard]] std::expected<void, FileError> WriteAll(const OpenFile &file, std::string_view bytes);

// The whole of the file at path, as ReadAll reads it. Fails with CannotOpen, IsDirectory,
// CannotRead or TooLarge.
[[nodiscard]] std::expected<std::string, FileError>
ReadFile(FileAccess &files, const std::string &path, std::size_t limit);

// Reads buffer.size() bytes from offset (pread, again after EINTR and a short count). Fails with
// CannotRead and the system's error, or with systemError 0 when the file ends first.
[[nodiscard]] std::expected<void, FileError> ReadAt(const OpenFile &file, std::uint64_t offset,
                                                    std::span<std::uint8_t> buffer);

// Writes all of bytes at offset (pwrite, going on after a short count and EINTR). Fails with
// CannotWrite and the system's error, or with systemError 0 when a write takes nothing.
[[nodiscard]] std::expected<void, FileError> WriteAt(const OpenFile &file, std::uint64_t offset,
                                                     std::span<const std::uint8_t> bytes);

// A file opened for reading by position, checked to be a regular file, with its length and
// which file it is, as the commands over whole images take them.
struct OpenInput {
    OpenFile file;
    std::uint64_t size;
    FileIdentity identity;
};

// Opens the file at path for reading (without waiting for a writer, should it be a FIFO). Fails
// with CannotOpen, CannotRead (its status), IsDirectory or NotRegularFile.
[[nodiscard]] std::expected<OpenInput, FileError> OpenForReading(FileAccess &files,
                                                                 std::string path);

// Copies the first count bytes of from to the start of to, by position, leaving both
// descriptors' own offsets as they were: copy_file_range, so that the file system shares the
// bytes where it can (a reflink) and the kernel moves them where it cannot, and pread and pwrite
// from the first byte it does not move (a file system or kernel without it, or a failure, which
// the plain calls then meet and name). Fails with CannotRead of from (systemError 0 when it ends
// before count bytes) or CannotWrite of to, each named by its path.
[[nodiscard]] std::expected<void, FileError> CopyBytes(const OpenFile &from, const OpenFile &to,
                                                       std::uint64_t count);

// A file a command reads, which what it writes must not replace: its name and which file that is.
struct InputFile {
    std::string path;
    FileIdentity identity;
};

// What NewFile does with a target that is not a regular file of its own: write it directly, as a
// patch or a field list may be written into a pipe, or refuse it, as an image that must be read
// back and appear whole is.
enum class OtherTargets { WriteDirectly, Refuse };

// A new file being written for a target, to appear there whole or not at all. Begin makes a
// hidden temporary file in the folder of the file the target names; Commit flushes it, renames it
// over that file and flushes the folder. A symbolic link at the target, or a chain of them, is
// followed (a relative link from its own folder, a dangling one to the file it would name) and
// the file it leads to is replaced, never the link; an existing file's owner, group and
// permissions go to the new one, a new file gets 0666 less the umask. A target that is not a
// regular file (a pipe, a FIFO, a terminal, a device), or whose links lead to a file that has no
// name of its own (as /proc's links to a deleted file), is written directly instead. Dropping a
// NewFile that was not committed removes the temporary file, leaving the target as it was.
class NewFile {
public:
    // Prepares to write target. Fails, having made nothing, with SameFileAsInput when the target
    // is one of inputs (through any name or link), with IsDirectory, with NotRegularFile when it
    // would be written directly and others says to refuse that, with CannotCreate when its links
    // cannot be followed or the file or its folder cannot be made or opened, and with
    // CannotKeepOwner or CannotKeepMode.
    [[nodiscard]] static std::expected<NewFile, FileError>
    Begin(FileAccess &files, std::string target, std::span<const InputFile> inputs = {},
          OtherTargets others = OtherTargets::WriteDirectly);

    NewFile(NewFile &&other) noexcept;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    NewFile &operator=(NewFile &&) = delete;
    ~NewFile();

    // The descriptor to write, open for reading and writing by position too unless the target is
    // written directly; its path is the target as the caller named it. Closed by Commit.
    [[nodiscard]] const OpenFile &file() const { return m_file; }
    // Whether the target is written directly, where nothing can be read back or taken back.
    [[nodiscard]] bool direct() const { return m_direct; }

    // Writes bytes at the descriptor's offset, as WriteAll does; the error says what it left.
    [[nodiscard]] std::expected<void, FileError> Write(std::string_view bytes) const;

    // Puts the new file in the target's place: fdatasync, close, rename, fsync of the folder; for
    // a target written directly, only the close. Fails with CannotFlush, CannotWrite (the close)
    // or CannotRename, the temporary file removed and the target as it was, or with
    // CannotSyncFolder once the new file is in place. Once called, the NewFile holds nothing, and
    // another call fails with CannotWrite and EBADF.
    [[nodiscard]] std::expected<void, FileError> Commit();

private:
    NewFile(std::string target, std::string finalPath, OpenFile file,
            std::optional<std::string> temporary, OpenFile folder);

    [[nodiscard]] FileError error(FileError::Kind kind, int systemError) const;
    // Closes what is open and removes the temporary file.
    void discard();

    std::string m_target;                   // as the caller named it
    std::string m_finalPath;                // the file the rename replaces
    bool m_direct;                          // whether the target is written directly
    OpenFile m_file;                        // the temporary file, or the target written directly
    std::optional<std::string> m_temporary; // the temporary file's path while it has one
    OpenFile m_folder;                      // the folder whose names the rename changes
};

// Writes bytes as a NewFile over target and commits it: the target holds bytes whole, or is as it
// was. Fails as NewFile's Begin, Write and Commit do.
[[nodiscard]] std::expected<void, FileError> WriteNewFile(FileAccess &files, std::string target,
                                                          std::string_view bytes,
                                                          std::span<const InputFile> inputs = {});

} // namespace romtext

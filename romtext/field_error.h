#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace romtext {

// How a ROM image is opened.
enum class Access { Read, Write };

// What went wrong with a field or with the whole image. Each kind names the numbers of FieldError
// that go with it; the others keep their defaults.
enum class FieldFailure {
    NoImageOpen,           // no ROM image has been chosen or loaded
    InvalidPosition,       // the numbers name no span of a file: firstPosition
    CannotOpen,            // the path does not open for `access`: systemError
    CannotStat,            // the open file's status cannot be had: systemError
    NotRegularFile,        // the path names a directory, a FIFO, a device, ...
    TooShort,              // the file has fileSize bytes, so `position` lies past its end
    FileSizeLimit,         // the process may not write past byte `limit` of a file (ulimit -f), so
                           // `position` lies beyond it
    ReplacedMeanwhile,     // another file has taken the path while a command was working on it
    CannotRead,            // a read failed: systemError
    CannotWrite,           // a write failed and the field's old bytes are back: systemError
    CannotWriteNorRestore, // a write failed and the old bytes could not all be put back
    CannotLock,            // the system refused the lock: systemError
    LockedByWriter,        // another program holds a lock for writing, longer than we wait
    LockedByReader,        // another program holds a lock for reading, longer than we wait
    CannotFlush,           // the written data may not be on the device: systemError
    CannotClose,           // the file did not close: systemError
    // The journal a write keeps beside the image (see journal.h):
    JournalNotWritten,      // it could not be made, so nothing was written: systemError
    JournalLeft,            // an earlier write's journal could not be settled (read, its old bytes
                            // put back, or removed) and stays: systemError
    JournalOfRunningWriter, // another program, `process`, is writing into the image now
    JournalNotOfThisImage,  // a journal stands beside the image that does not belong to it: its
                            // image's size or its fields' bytes are not this image's
};

// Why a field could not be read or written, or an image not loaded or written: what failed and
// the numbers that go with it. It holds no words: each program puts it into its own.
struct FieldError {
    FieldFailure kind = FieldFailure::NoImageOpen;
    std::string file;               // the image's path as the program was given it
    std::optional<std::size_t> row; // the table row whose bytes failed; none for a problem of
                                    // the whole image, or of a single field's call
    std::int32_t firstPosition = 0; // the first position of the field or span the call was about
    std::int64_t position = 0;      // TooShort, FileSizeLimit: the position that cannot be reached
    std::int64_t fileSize = 0;      // TooShort: the file's length in bytes
    std::int64_t limit = 0;         // FileSizeLimit: the process's file-size limit in bytes
    std::int64_t process = 0;       // JournalOfRunningWriter: the writer's process id
    int systemError = 0;            // the system's errno, 0 when it reported none
    Access access = Access::Read;   // CannotOpen: how the file was to be opened

    bool operator==(const FieldError &) const = default;
};

} // namespace romtext

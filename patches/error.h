#pragma once

#include <cstdint>
#include <expected>

namespace patches {

// The file an error is about. Applying a patch reads the image as its source and writes the
// output; making one reads the source and the target and writes the patch.
enum class Role : std::uint8_t { Source, Target, Patch, Output };

// What went wrong. Each kind names the numbers of Error it fills in; the others stay 0.
enum class ErrorKind : std::uint8_t {
    // The system refused a read (of any role) or a write or resize (of the output or the patch):
    // systemError, and offset, the first byte the call was for.
    ReadFailed,
    WriteFailed,
    // The file ended before the size it had when the work began (it changed while being read):
    // offset, where it ended.
    EndedEarly,
    // The patch starts with neither "PATCH" (IPS) nor "BPS1" (BPS).
    UnknownFormat,
    // The patch ends inside the record, number or action that starts at offset.
    Truncated,
    // The element at offset is not one the format allows: a BPS number too large for any file,
    // an IPS run of no bytes, bytes after an IPS patch's end that are not a truncation length.
    Malformed,
    // An IPS patch has no "EOF" where its next record would start, at offset.
    MissingEnd,
    // A BPS patch's own CRC32 is not that of its bytes: a damaged copy. expectedCrc is the one it
    // stores, foundCrc the one its bytes have.
    PatchDamaged,
    // The image is not the one a BPS patch was made from: expectedCrc and expectedSize are the
    // patch's source's, foundCrc and foundSize the image's.
    WrongImage,
    // The image is already the patch's target: the same numbers as WrongImage, expected being the
    // source's.
    AlreadyPatched,
    // The BPS action at offset would read outside the source, read outside what the output holds
    // by then, or write past the target size; expectedSize is the size it would pass, foundSize
    // how far it would reach.
    ReadsOutsideSource,
    ReadsOutsideOutput,
    WritesPastTarget,
    // The actions end, at offset, before the target size is written: expectedSize is the target
    // size, foundSize what they write.
    EndsShortOfTarget,
    // A BPS patch declares a target larger than MaxTargetSize: expectedSize is what it declares.
    TargetTooLarge,
    // The result's CRC32 (foundCrc) is not the target's that the patch stores (expectedCrc).
    ResultMismatch,
    // Making an IPS patch: the target byte at offset differs from the source, or the target's
    // length has to be said, and no IPS record or truncation length can say it. BPS can.
    BeyondIps,
    // An overlay's edit at offset overlaps the one before it or runs past its base's end.
    BadEdit,
};

// An error as a value: its kind, the file it is about and its numbers. The library puts nothing
// into words; the command-line tool and the windows word each kind themselves.
struct Error {
    ErrorKind kind{};
    Role role{};
    std::uint64_t offset = 0;
    std::uint64_t expectedSize = 0;
    std::uint64_t foundSize = 0;
    std::uint32_t expectedCrc = 0;
    std::uint32_t foundCrc = 0;
    int systemError = 0; // errno, for ReadFailed and WriteFailed

    friend bool operator==(const Error &, const Error &) = default;
};

template <typename T> using Result = std::expected<T, Error>;

} // namespace patches

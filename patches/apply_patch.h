#pragma once

#include "patches/byte_io.h"
#include "patches/error.h"
#include "patches/patch_format.h"

#include <cstdint>
#include <optional>

namespace patches {

// What applying a patch did, for the caller to report.
struct AppliedPatch {
    PatchFormat format{};
    std::uint64_t imageSize = 0;
    std::uint64_t resultSize = 0;
    // BPS: the CRC32s the image and the result were checked against, which they have. IPS carries
    // no checksum and nothing is checked, so both stay empty: the caller says so.
    std::optional<std::uint32_t> imageCrc{};
    std::optional<std::uint32_t> resultCrc{};
    // IPS: the length after its "EOF" cut the result, which not every patcher does.
    bool ipsTruncated = false;
};

// Applies patch to image into output, its format told from its first bytes; reads each of them a
// chunk at a time and holds nothing larger, whatever the patch declares.
// BPS is checked before anything is written, the patch alone first: its own CRC32, then its
// numbers and every action (none may read outside the source or what the output holds by then, or
// write past the target size, which may not pass MaxTargetSize), then the image's size and CRC32
// against the source's (or the target's: already patched). The result's CRC32 is checked last.
// IPS: the output is the image, then each record written over it, extending it with zero bytes
// where a record starts past its end, then cut to the length after "EOF" if there is one; the
// records are read through once before the first byte is written.
// Fails with UnknownFormat, Truncated, Malformed, MissingEnd, PatchDamaged, TargetTooLarge,
// ReadsOutsideSource, ReadsOutsideOutput, WritesPastTarget, EndsShortOfTarget, WrongImage or
// AlreadyPatched, all with the output untouched; with ResultMismatch; or with ReadFailed,
// EndedEarly or WriteFailed of the file its role names. After a failure that is not one of the
// first group, the output holds part of a result, which the caller discards.
[[nodiscard]] Result<AppliedPatch> applyPatch(const ByteSource &image, const ByteSource &patch,
                                              ByteOutput &output);

} // namespace patches

#pragma once

#include "patches/byte_io.h"
#include "patches/error.h"
#include "patches/patch_format.h"

#include <cstdint>
#include <functional>

namespace patches {

// Target bytes, one after the other, that differ from the source's at the same offset or lie past
// the source's end.
struct Stretch {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;

    friend bool operator==(const Stretch &, const Stretch &) = default;
};

// Told each stretch, in order, once it ends: a caller maps them to what they change, keeping as
// little of them as it needs.
using StretchObserver = std::function<void(const Stretch &)>;

// What making a patch did, for the caller to report.
struct MadePatch {
    PatchFormat format{};
    std::uint64_t sourceSize = 0;
    std::uint64_t targetSize = 0;
    std::uint64_t patchSize = 0;
    std::uint64_t differingBytes = 0; // in every stretch together
    std::uint64_t stretches = 0;
    std::uint32_t sourceCrc = 0;
    std::uint32_t targetCrc = 0;
    std::uint32_t patchCrc = 0; // of the whole patch as written
    // IPS: the target is shorter than the source, so the patch ends with the length to cut the
    // result to, which not every patcher reads.
    bool ipsTruncates = false;
};

// Writes to patch the patch in format that turns source into target, reading each of them once,
// front to back, a chunk at a time. BPS: "BPS1", the sizes, no metadata, runs of SourceRead for
// bytes that are the source's and TargetRead for those that are not, with a TargetCopy for a run
// of one byte, then the CRC32s. IPS: "PATCH", a record for each stretch (a run of one byte as a
// run-length record), "EOF", and the target's length when it is shorter than the source.
// Fails with ReadFailed or EndedEarly of the source or the target, WriteFailed of the patch,
// TargetTooLarge (BPS, a target over MaxTargetSize), or BeyondIps (IPS cannot say a change or the
// target's length). Once it fails, the sink holds part of a patch, which the caller discards.
[[nodiscard]] Result<MadePatch> makePatch(PatchFormat format, const ByteSource &source,
                                          const ByteSource &target, ByteSink &patch,
                                          const StretchObserver &onStretch = {});

} // namespace patches

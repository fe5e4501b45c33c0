#pragma once

// The two formats' writers, fed by the one pass over the source and the target that makePatch
// makes.

#include "patches/chunked_io.h"
#include "patches/error.h"

#include <cstdint>
#include <memory>
#include <span>

namespace patches::detail {

// What a pass over a source and a target meets, in the order of the target's offsets: runs of
// target bytes equal to the source's and runs that differ or lie past the source's end. A run
// may come in several parts, one after the other.
class PatchEncoder {
public:
    virtual ~PatchEncoder() = default;

    [[nodiscard]] virtual Result<void> same(std::uint64_t offset,
                                            std::span<const std::uint8_t> target) = 0;
    [[nodiscard]] virtual Result<void> differ(std::uint64_t offset,
                                              std::span<const std::uint8_t> target) = 0;
    // Ends the patch once every run is told, with the CRC32s of the whole source and target.
    [[nodiscard]] virtual Result<void> finish(std::uint32_t sourceCrc, std::uint32_t targetCrc) = 0;
};

// Each writer writes its format's start into out at once; it fails as the refusals of makePatch
// say.
[[nodiscard]] Result<std::unique_ptr<PatchEncoder>>
ipsEncoder(PatchWriter &out, std::uint64_t sourceSize, std::uint64_t targetSize);
[[nodiscard]] Result<std::unique_ptr<PatchEncoder>>
bpsEncoder(PatchWriter &out, std::uint64_t sourceSize, std::uint64_t targetSize);

} // namespace patches::detail

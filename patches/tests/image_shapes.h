#pragma once

#include "test_files.h"

#include "patches/overlay_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace patches::testing {

// A source and the target a patch must turn it into.
struct Shape {
    std::string name;
    Image source;
    Image target;
    // When not empty, the patch is made to the source with these edits laid over it, with no
    // target file written; target holds the same bytes, to compare.
    std::vector<Edit> overlay;
    // Where IPS must refuse: the first target byte or length it cannot say.
    std::optional<std::uint64_t> ipsRefusedAt;
};

// Every shape a patch is tried on: no change, one byte, many scattered changes, changes around
// the offset that reads as "EOF" in IPS, a long run of one byte, a stretch longer than an IPS
// record, targets longer and shorter than their sources, from and to nothing, changes past
// 16 MiB within and beyond IPS's reach, and a translation's edits laid over an image.
[[nodiscard]] const std::vector<Shape> &shapes();

} // namespace patches::testing

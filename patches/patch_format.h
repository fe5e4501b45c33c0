#pragma once

#include "patches/byte_io.h"
#include "patches/error.h"

#include <cstdint>

namespace patches {

enum class PatchFormat : std::uint8_t { Ips, Bps };

// The largest target a BPS patch may declare: larger than any cartridge image, so that a patch
// that declares more is refused before anything is written.
inline constexpr std::uint64_t MaxTargetSize = std::uint64_t{1} << 30;

// A patch's format, told from its first bytes: "PATCH" for IPS, "BPS1" for BPS. Fails with
// UnknownFormat, with Truncated at offset 0 for a patch that is only the start of one of them,
// or with ReadFailed.
[[nodiscard]] Result<PatchFormat> patchFormatOf(const ByteSource &patch);

} // namespace patches

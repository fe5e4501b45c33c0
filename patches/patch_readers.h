#pragma once

// The two formats' readers, which applyPatch chooses between.

#include "patches/apply_patch.h"

namespace patches::detail {

[[nodiscard]] Result<AppliedPatch> applyIps(const ByteSource &image, const ByteSource &patch,
                                            ByteOutput &output);
[[nodiscard]] Result<AppliedPatch> applyBps(const ByteSource &image, const ByteSource &patch,
                                            ByteOutput &output);

} // namespace patches::detail

/*
 * Tells the patch's format, returns any error from that before output is touched, then forwards to
 * one reader.
 */
#include "patches/apply_patch.h"

#include "patches/patch_readers.h"

namespace patches {

Result<AppliedPatch> applyPatch(const ByteSource &image, const ByteSource &patch,
                                ByteOutput &output) {
    const auto format = patchFormatOf(patch);
    if (!format)
        return std::unexpected(format.error());
    // Whatever is not Ips goes to applyBps.
    return *format == PatchFormat::Ips ? detail::applyIps(image, patch, output)
                                       : detail::applyBps(image, patch, output);
}

} // namespace patches

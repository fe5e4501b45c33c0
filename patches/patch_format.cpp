/*
 * Tells a patch's format by comparing its first bytes with the two magics, and tells a magic cut
 * short from bytes that match neither.
 */
#include "patches/patch_format.h"

#include "patches/format_constants.h"

#include <algorithm>
#include <array>
#include <span>

namespace patches {

namespace {

// Whether bytes start with magic, or are all of it there is and the start of it.
bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
    return std::ranges::equal(bytes.first(std::min(bytes.size(), magic.size())),
                              magic.first(std::min(bytes.size(), magic.size())));
}

} // namespace

Result<PatchFormat> patchFormatOf(const ByteSource &patch) {
    std::array<std::uint8_t, detail::ips::Magic.size()> head{};
    const auto got = std::span(head).first(
        static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), patch.size())));
    if (auto read = patch.read(0, got); !read) {
        read.error().role = Role::Patch;
        return std::unexpected(read.error());
    }
    const bool ips = startsWith(got, detail::ips::Magic);
    const bool bps = startsWith(got, detail::bps::Magic);
    // startsWith also takes a short head that matches so far, so the length is checked as well:
    // PATC is not yet IPS.
    if (ips && got.size() == detail::ips::Magic.size())
        return PatchFormat::Ips;
    if (bps && got.size() >= detail::bps::Magic.size())
        return PatchFormat::Bps;
    // An empty head matches both magics, so it is ruled out here and gives UnknownFormat.
    const bool beginning = !got.empty() && (ips || bps);
    return std::unexpected(Error{
        .kind = beginning ? ErrorKind::Truncated : ErrorKind::UnknownFormat, .role = Role::Patch});
}

} // namespace patches

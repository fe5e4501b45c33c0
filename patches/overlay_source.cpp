/*
 * Lets a base source be read with edits laid over it. over checks the edits once, so read can rely
 * on them being in order, apart and inside the base; read fills the buffer from the base and then
 * copies in the part of each edit that meets the range.
 */
#include "patches/overlay_source.h"

#include <algorithm>
#include <utility>

namespace patches {

Result<OverlaySource> OverlaySource::over(const ByteSource &base, std::vector<Edit> edits) {
    std::uint64_t end = 0;
    for (const Edit &edit : edits) {
        // Edits may touch: after one of 2 bytes at 4, the next may start at 6.
        if (edit.offset < end || edit.offset > base.size() ||
            edit.bytes.size() > base.size() - edit.offset)
            return std::unexpected(Error{.kind = ErrorKind::BadEdit, .offset = edit.offset});
        end = edit.offset + edit.bytes.size();
    }
    return OverlaySource(base, std::move(edits));
}

OverlaySource::OverlaySource(const ByteSource &base, std::vector<Edit> edits)
    : m_base(&base)
    , m_edits(std::move(edits)) {}

Result<void> OverlaySource::read(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    if (auto read = m_base->read(offset, buffer); !read)
        return read;
    const std::uint64_t end = offset + buffer.size();
    // The first edit that ends after offset; the edits are in order and do not overlap.
    auto edit = std::ranges::upper_bound(m_edits, offset, {},
                                         [](const Edit &e) { return e.offset + e.bytes.size(); });
    for (; edit != m_edits.end() && edit->offset < end; ++edit) {
        // An edit may start before the read or end after it. Of 4 bytes at 10, a read of 8 at 12
        // gets the last two, at its front.
        const std::uint64_t from = std::max(offset, edit->offset);
        const std::uint64_t to = std::min(end, edit->offset + edit->bytes.size());
        std::copy(edit->bytes.begin() + static_cast<std::ptrdiff_t>(from - edit->offset),
                  edit->bytes.begin() + static_cast<std::ptrdiff_t>(to - edit->offset),
                  buffer.begin() + static_cast<std::ptrdiff_t>(from - offset));
    }
    return {};
}

} // namespace patches

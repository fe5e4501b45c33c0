#pragma once

#include "patches/byte_io.h"

#include <cstdint>
#include <span>
#include <vector>

namespace patches {

// Bytes to lay over a source at an offset.
struct Edit {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// A source with edits laid over it, read as if they had been written into it: the image a
// translation would make, as the target of a patch, with no image written. Its size is the
// base's. Holds the edits; the base must outlive it.
class OverlaySource final : public ByteSource {
public:
    // Fails with BadEdit, at the edit's offset, when an edit starts before the end of the one
    // before it or runs past the end of the base.
    [[nodiscard]] static Result<OverlaySource> over(const ByteSource &base,
                                                    std::vector<Edit> edits);

    [[nodiscard]] std::uint64_t size() const override { return m_base->size(); }
    // Fails as the base's read fails.
    [[nodiscard]] Result<void> read(std::uint64_t offset,
                                    std::span<std::uint8_t> buffer) const override;

private:
    OverlaySource(const ByteSource &base, std::vector<Edit> edits);

    const ByteSource *m_base;
    std::vector<Edit> m_edits;
};

} // namespace patches

#pragma once

#include "patches/byte_io.h"
#include "patches/error.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace patches {

// The numbers that name a dump, as ROM databases and patch notes give them.
struct Digests {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::array<std::uint8_t, 16> md5{};
    std::array<std::uint8_t, 20> sha1{};
    std::array<std::uint8_t, 32> sha256{};

    friend bool operator==(const Digests &, const Digests &) = default;
};

struct SourceDigests {
    Digests whole;
    // Asked for with a header size: the same of the bytes after the header (none, for a source no
    // longer than it).
    std::optional<Digests> withoutHeader{};
};

// The size, CRC32, MD5, SHA-1 and SHA-256 of source, in one read of it a chunk at a time; with a
// headerSize other than 0 also those of the bytes after the first headerSize (a copier's header
// in front of the game), in the same read. Fails with ReadFailed or EndedEarly.
[[nodiscard]] Result<SourceDigests> digestSource(const ByteSource &source,
                                                 std::uint64_t headerSize = 0);

// Bytes as lowercase hexadecimal digits, two a byte, as md5sum and the databases print them.
[[nodiscard]] std::string hexOf(std::span<const std::uint8_t> bytes);

} // namespace patches

/*
 * Computes checksums of a whole source and, on request, of what follows its header, reading each
 * chunk once and feeding it to both sets. The CRC32s are running values continued from chunk to
 * chunk, while the other hashes keep their state in Hashes until finish writes them out. A read
 * error ends the pass with no digests at all.
 */
#include "patches/digests.h"

#include "patches/chunked_io.h"
#include "patches/crc32.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <vector>

namespace patches {

namespace {

// The three hashes of one stretch of the source, fed as it is read.
class Hashes {
public:
    // The hashes start from fixed nonzero states, so zeroed contexts would give wrong digests
    // without these calls.
    Hashes() {
        md5_init(&m_md5);
        sha1_init(&m_sha1);
        sha256_init(&m_sha256);
    }

    void update(std::span<const std::uint8_t> bytes) {
        md5_update(&m_md5, bytes.size(), bytes.data());
        sha1_update(&m_sha1, bytes.size(), bytes.data());
        sha256_update(&m_sha256, bytes.size(), bytes.data());
    }

    // Ends the hashes into digests.
    void finish(Digests &digests) {
        // Nettle also resets each context here, so a later update would begin a new message.
        md5_digest(&m_md5, digests.md5.size(), digests.md5.data());
        sha1_digest(&m_sha1, digests.sha1.size(), digests.sha1.data());
        sha256_digest(&m_sha256, digests.sha256.size(), digests.sha256.data());
    }

private:
    md5_ctx m_md5{};
    sha1_ctx m_sha1{};
    sha256_ctx m_sha256{};
};

} // namespace

Result<SourceDigests> digestSource(const ByteSource &source, std::uint64_t headerSize) {
    const std::uint64_t size = source.size();
    // Clamped so that size - header below cannot wrap: a 300-byte source with a header size of 512
    // gives 300, and a remainder of 0 bytes.
    const std::uint64_t header = std::min(headerSize, size);
    std::vector<std::uint8_t> buffer(ChunkSize);
    Hashes whole;
    // Stays empty when no header size is given, which spares hashing every byte twice.
    std::optional<Hashes> afterHeader;
    if (headerSize > 0)
        afterHeader.emplace();
    std::uint32_t wholeCrc = 0;
    std::uint32_t restCrc = 0;
    for (std::uint64_t offset = 0; offset < size; offset += ChunkSize) {
        const auto part = std::span(buffer).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - offset)));
        if (auto read = detail::tagged(source.read(offset, part), Role::Source); !read)
            return std::unexpected(read.error());
        whole.update(part);
        // The header bytes in this chunk, which the second set skips. For a header of 512 that is
        // 512 in the first chunk and 0 afterwards; a header longer than a chunk skips whole
        // chunks, leaving empty spans that change nothing.
        const std::size_t inHeader =
            offset < header
                ? static_cast<std::size_t>(std::min<std::uint64_t>(part.size(), header - offset))
                : 0;
        wholeCrc = crc32(wholeCrc, part);
        if (afterHeader) {
            restCrc = crc32(restCrc, part.subspan(inHeader));
            afterHeader->update(part.subspan(inHeader));
        }
    }
    SourceDigests digests;
    digests.whole.size = size;
    digests.whole.crc32 = wholeCrc;
    whole.finish(digests.whole);
    if (afterHeader) {
        digests.withoutHeader.emplace();
        digests.withoutHeader->size = size - header;
        digests.withoutHeader->crc32 = restCrc;
        afterHeader->finish(*digests.withoutHeader);
    }
    return digests;
}

std::string hexOf(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view Digits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High four bits first, so 0x3A becomes "3a" and 0x05 keeps its leading zero.
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

} // namespace patches

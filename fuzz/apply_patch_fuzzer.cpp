// Fuzzes both patch readers with any bytes as a patch over a small image. Each input is applied
// as it is and, when it claims to be BPS, again with its checksums put right, so that the fuzzer
// reaches the actions and the writing: a patch's own CRC32 is no wall for it to climb. The
// library must agree with the references written from the formats' descriptions: it applies
// exactly the patches they apply, to exactly their result; what it refuses before writing leaves
// the output untouched; what it accepts passes every check the patch carries; and it never holds
// more than its fixed buffers, whatever the patch declares.

#include "patch_references.h"

#include "patches/apply_patch.h"
#include "patches/byte_io.h"
#include "patches/memory_bytes.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using namespace patches;
using namespace patches::fuzzing;

// What the library may hold at once: its buffers of ChunkSize bytes and little else.
constexpr std::size_t MemoryLimit = 8 * ChunkSize;

// The memory allocated and not freed while counting is on, and its peak, as the sanitizer's
// allocator tells every allocation and every free.
bool counting = false;
std::size_t inUse = 0;
std::size_t peak = 0;

void allocated(const volatile void * /*block*/, std::size_t size) {
    if (!counting)
        return;
    inUse += size;
    peak = std::max(peak, inUse);
}

void freed(const volatile void *block) {
    if (counting)
        inUse -= std::min(inUse, __sanitizer_get_allocated_size(block));
}

} // namespace

namespace {

// An output with room for ReferenceLimit bytes and no allocation, counting what is done to it.
class BoundedOutput final : public ByteOutput {
public:
    void reset() {
        m_size = 0;
        m_changes = 0;
    }

    [[nodiscard]] std::span<const std::uint8_t> bytes() const {
        return std::span(m_bytes).first(m_size);
    }
    [[nodiscard]] int changes() const { return m_changes; }

    [[nodiscard]] std::uint64_t size() const override { return m_size; }
    [[nodiscard]] Result<void> read(std::uint64_t offset,
                                    std::span<std::uint8_t> buffer) const override {
        require(offset + buffer.size() <= m_size, "the library read past what it wrote");
        std::copy_n(m_bytes.begin() + static_cast<long>(offset), buffer.size(), buffer.begin());
        return {};
    }
    [[nodiscard]] Result<void> write(std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) override {
        ++m_changes;
        if (offset > ReferenceLimit || bytes.size() > ReferenceLimit - offset)
            return full(offset);
        if (offset > m_size)
            std::fill(m_bytes.begin() + static_cast<long>(m_size),
                      m_bytes.begin() + static_cast<long>(offset), 0);
        std::ranges::copy(bytes, m_bytes.begin() + static_cast<long>(offset));
        m_size = std::max<std::uint64_t>(m_size, offset + bytes.size());
        return {};
    }
    [[nodiscard]] Result<void> resize(std::uint64_t size) override {
        ++m_changes;
        if (size > ReferenceLimit)
            return full(size);
        if (size > m_size)
            std::fill(m_bytes.begin() + static_cast<long>(m_size),
                      m_bytes.begin() + static_cast<long>(size), 0);
        m_size = size;
        return {};
    }

private:
    static Result<void> full(std::uint64_t offset) {
        return std::unexpected(
            Error{.kind = ErrorKind::WriteFailed, .offset = offset, .systemError = EFBIG});
    }

    std::array<std::uint8_t, ReferenceLimit> m_bytes{};
    std::uint64_t m_size = 0;
    int m_changes = 0;
};

// A small image, of bytes that a patch's literals seldom hold by chance.
const std::vector<std::uint8_t> &image() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(512);
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = static_cast<std::uint8_t>(i * 167 + 13);
        return made;
    }();
    return bytes;
}

bool refusedBeforeWriting(ErrorKind kind) {
    return kind != ErrorKind::ResultMismatch && kind != ErrorKind::WriteFailed &&
           kind != ErrorKind::ReadFailed && kind != ErrorKind::EndedEarly;
}

void check(std::span<const std::uint8_t> patch, const Reference &reference) {
    static BoundedOutput output;
    output.reset();
    const MemorySource imageSource(image());
    const MemorySource patchSource(patch);
    counting = true;
    inUse = 0;
    peak = 0;
    const auto applied = applyPatch(imageSource, patchSource, output);
    counting = false;
    require(peak <= MemoryLimit, "the library held more than its fixed buffers");

    if (!applied) {
        const Error &error = applied.error();
        require(reference.verdict != Reference::Verdict::Applies,
                "the library refused a patch the reference applies");
        require(!refusedBeforeWriting(error.kind) || output.changes() == 0,
                "the library wrote before refusing the patch");
        require(error.kind != ErrorKind::WriteFailed ||
                    reference.verdict == Reference::Verdict::TooLarge,
                "the library wrote past the output's room for a small result");
        return;
    }
    require(reference.verdict != Reference::Verdict::Refused,
            "the library applied a patch the reference refuses");
    require(reference.verdict == Reference::Verdict::TooLarge ||
                std::ranges::equal(output.bytes(), reference.result),
            "the library's result is not the reference's");
    require(applied->resultSize == output.size(), "the result's size is not what was written");
    if (applied->format == PatchFormat::Bps) {
        const std::span<const std::uint8_t> trailer = patch.last(12);
        const auto stored = [&trailer](std::size_t at) {
            std::uint32_t crc = 0;
            for (std::size_t i = 4; i-- > 0;)
                crc = crc << 8 | trailer[at + i];
            return crc;
        };
        require(crcOf(image()) == stored(0) && applied->imageCrc == stored(0),
                "a BPS patch applied to an image of another CRC32");
        require(crcOf(output.bytes()) == stored(4) && applied->resultCrc == stored(4),
                "a BPS result accepted with another CRC32 than the target's");
        require(crcOf(patch.first(patch.size() - 4)) == stored(8),
                "a BPS patch accepted with a wrong CRC32 of its own");
    }
}

void putCrc(std::vector<std::uint8_t> &patch, std::size_t at, std::uint32_t crc) {
    for (std::size_t i = 0; i < 4; ++i)
        patch[at + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    return __sanitizer_install_malloc_and_free_hooks(allocated, freed) == 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const bool ips = size >= 5 && std::ranges::equal(input.first(5), std::string_view("PATCH"));
    check(input, ips ? referenceIps(image(), input) : referenceBps(image(), input));

    const bool bps = size >= 16 && std::ranges::equal(input.first(4), std::string_view("BPS1"));
    if (!bps)
        return 0;
    // The same patch with its checksums right: the image's, its own, and the result's wherever
    // the reference can make the result.
    std::vector<std::uint8_t> fixed(input.begin(), input.end());
    const std::size_t end = fixed.size() - 12;
    putCrc(fixed, end, crcOf(image()));
    putCrc(fixed, end + 8, crcOf(std::span(fixed).first(end + 8)));
    const Reference unchecked = referenceBps(image(), fixed, false);
    if (unchecked.verdict == Reference::Verdict::Applies) {
        putCrc(fixed, end + 4, crcOf(unchecked.result));
        putCrc(fixed, end + 8, crcOf(std::span(fixed).first(end + 8)));
    }
    check(fixed, referenceBps(image(), fixed));
    return 0;
}

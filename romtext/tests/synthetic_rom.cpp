/*
 * Builds image files for tests and reads process-wide counts of descriptors and memory.
 * SyntheticRom fills a file inside its own ScratchDir with a two-byte pattern; putField turns text
 * into bytes through encoded and hands them to put, which overwrites them in place. Nothing is
 * cached: bytes() reads the file again on each call, so it also sees what other code wrote.
 */
#include "romtext/tests/synthetic_rom.h"

#include "romtext/ascii_control.h"
#include "romtext/field_table.h"

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count of the bytes allocated and not freed (g++ ships no header for
// it); mallinfo2 sees nothing under AddressSanitizer, whose allocator is its own.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace romtext::testing {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnook-test-XXXXXX").string();
    // mkdtemp replaces the six X in the buffer itself, so pattern holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

SyntheticRom::SyntheticRom(std::size_t size, std::string_view name)
    : m_file(m_dir.path() / name) {
    std::vector<char> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<char>(patternAt(i + 1));
    std::ofstream out(m_file, std::ios::binary);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out)
        throw std::runtime_error("cannot write " + m_file.string());
}

std::uint8_t SyntheticRom::patternAt(std::size_t position) {
    // 0xEE and 0xFD lie outside the code table, so untouched bytes never decode to a character.
    return position % 2 == 0 ? 0xEE : 0xFD;
}

std::vector<std::uint8_t> SyntheticRom::bytes() const {
    std::ifstream in(m_file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SyntheticRom::put(std::size_t position, const std::vector<std::uint8_t> &bytes) const {
    // Opening for both reading and writing keeps the existing content; with out alone the file
    // would be emptied.
    std::fstream io(m_file, std::ios::binary | std::ios::in | std::ios::out);
    // Position 1 is offset 0, so a position must be at least 1.
    io.seekp(static_cast<std::streamoff>(position - 1));
    io.write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
    if (!io)
        throw std::runtime_error("cannot write into " + m_file.string());
}

void SyntheticRom::putField(std::size_t row, std::string_view text) const {
    const FieldSpec &fieldSpec = FieldTable.at(row);
    put(static_cast<std::size_t>(fieldSpec.firstPosition),
        encoded(text, static_cast<std::size_t>(fieldSpec.byteCount())));
}

std::vector<std::uint8_t> encoded(std::string_view text, std::size_t count) {
    std::vector<std::uint8_t> bytes(count, 0x00);
    // With count 2, "ABC" gives the codes of A and B, and "A" gives its code and 0x00.
    for (std::size_t i = 0; i < text.size() && i < count; ++i) {
        const auto byte = ASCIIControl::EncodeChar(text.substr(i, 1));
        if (!byte)
            throw std::invalid_argument("not in the code table: " + std::string(text));
        bytes[i] = *byte;
    }
    return bytes;
}

std::string rowLetter(std::size_t row) {
    // Row 25 gives 'Z', row 26 'a' and row 34 'i'.
    return {static_cast<char>(row < 26 ? 'A' + row : 'a' + (row - 26))};
}

std::size_t openDescriptorCount() {
    // Listing the folder takes a descriptor too, which is counted, so compare two results instead
    // of relying on one.
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

std::size_t memoryInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    // glibc counts large blocks that it maps separately in hblkhd, not in uordblks, so both are
    // needed.
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace romtext::testing

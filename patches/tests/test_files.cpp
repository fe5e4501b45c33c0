/*
 * Makes the files and byte patterns that the patch tests work on, and reads results back. An Image
 * keeps just a size and a list of blocks: write() lays them into a file through an OpenFile, while
 * bytes() works out the same content in memory, so that a file can be compared with it. Setting up
 * throws when a system call fails; cleaning up stays silent, and runProcess() answers -1 instead.
 */
#include "test_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

extern char **environ; // NOLINT(readability-redundant-declaration): posix_spawnp takes it

namespace patches {

void PrintTo(ErrorKind kind, std::ostream *out) {
    // Looked up by the enumerator's number, so the names must stand in the order of ErrorKind;
    // at() throws for a number past the last name.
    constexpr std::array names{"ReadFailed",       "WriteFailed",        "EndedEarly",
                               "UnknownFormat",    "Truncated",          "Malformed",
                               "MissingEnd",       "PatchDamaged",       "WrongImage",
                               "AlreadyPatched",   "ReadsOutsideSource", "ReadsOutsideOutput",
                               "WritesPastTarget", "EndsShortOfTarget",  "TargetTooLarge",
                               "ResultMismatch",   "BeyondIps",          "BadEdit"};
    *out << names.at(static_cast<std::size_t>(kind));
}

void PrintTo(const Error &error, std::ostream *out) {
    // std::hex stays set on the stream, so std::dec must follow the CRC32s, or errno and whatever
    // is printed next would come out in hex.
    PrintTo(error.kind, out);
    *out << " (role " << static_cast<int>(error.role) << ", offset " << error.offset << ", sizes "
         << error.expectedSize << "/" << error.foundSize << ", CRC32s " << std::hex
         << error.expectedCrc << "/" << error.foundCrc << std::dec << ", errno "
         << error.systemError << ")";
}

} // namespace patches

namespace patches::testing {

ScratchDir::ScratchDir() {
    // mkdtemp writes the folder's real name over the six X's, so it needs a string of its own to
    // change.
    std::string pattern = (std::filesystem::temp_directory_path() / "varnook-patches-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error code remove_all reports a failure there instead of throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

OpenFile::OpenFile(const std::filesystem::path &path)
    : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    // A constructor that throws gets no destructor call, so close() never sees a negative
    // descriptor.
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
}

OpenFile::~OpenFile() {
    ::close(m_fd);
}

FdSource OpenFile::source() const {
    auto source = FdSource::over(m_fd);
    if (!source)
        throw std::system_error(source.error().systemError, std::generic_category(), "fstat");
    return *source;
}

FdOutput OpenFile::output() const {
    auto output = FdOutput::over(m_fd);
    if (!output)
        throw std::system_error(output.error().systemError, std::generic_category(), "fstat");
    return *output;
}

Image &Image::put(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
    // Subtracting keeps a huge offset from wrapping round. In an image of 10 bytes, 3 bytes at
    // offset 8 throw, as only 2 fit.
    if (offset > m_size || bytes.size() > m_size - offset)
        throw std::out_of_range("a block past the image's end");
    m_blocks.push_back(Edit{offset, std::move(bytes)});
    return *this;
}

Image Image::resized(std::uint64_t size) const {
    Image image(size);
    for (const Edit &block : m_blocks) {
        // A block wholly past the new end is dropped, which also keeps the subtraction below from
        // wrapping.
        if (block.offset >= size)
            continue;
        // Cutting to 10 bytes leaves 2 of a 6-byte block at offset 8.
        const auto kept = static_cast<std::ptrdiff_t>(
            std::min<std::uint64_t>(block.bytes.size(), size - block.offset));
        image.put(block.offset, {block.bytes.begin(), block.bytes.begin() + kept});
    }
    return image;
}

void Image::write(const std::filesystem::path &path) const {
    // OpenFile does not truncate, so without this an older file's bytes would show between the
    // blocks.
    std::filesystem::remove(path);
    const OpenFile file(path);
    if (::ftruncate(file.fd(), static_cast<off_t>(m_size)) != 0)
        throw std::system_error(errno, std::generic_category(), "ftruncate");
    // In the order they were put, so that overlapping blocks end up as bytes() gives them.
    for (const Edit &block : m_blocks)
        if (::pwrite(file.fd(), block.bytes.data(), block.bytes.size(),
                     static_cast<off_t>(block.offset)) != static_cast<ssize_t>(block.bytes.size()))
            throw std::system_error(errno, std::generic_category(), "pwrite");
}

std::vector<std::uint8_t> Image::bytes() const {
    return bytes(0, m_size);
}

std::vector<std::uint8_t> Image::bytes(std::uint64_t offset, std::size_t count) const {
    std::vector<std::uint8_t> bytes(count);
    const std::uint64_t end = offset + count;
    for (const Edit &block : m_blocks) {
        // The part of the block inside the range; without overlap, from is not below to and the
        // loop does nothing. For offset 12 and count 10, a 4-byte block at 10 gives from 12 and to
        // 14: its last two bytes become the first two.
        const std::uint64_t from = std::max(offset, block.offset);
        const std::uint64_t to = std::min(end, block.offset + block.bytes.size());
        for (std::uint64_t at = from; at < to; ++at)
            bytes[at - offset] = block.bytes[at - block.offset];
    }
    return bytes;
}

std::vector<std::uint8_t> randomBytes(std::uint32_t seed, std::size_t count) {
    // xorshift32: the same bytes on every machine, unlike the standard distributions.
    std::uint32_t state = seed * 2654435761U + 1;
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t &byte : bytes) {
        // Seed 0 starts from state 1, since a state of 0 would stay 0. The three steps take 1 to
        // 0x2001, 0x2001 and 0x42021, so its first byte is 0x00.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<std::uint8_t> readAll(const ByteSource &source) {
    std::vector<std::uint8_t> bytes(source.size());
    if (auto read = source.read(0, bytes); !read)
        throw std::system_error(read.error().systemError, std::generic_category(), "read");
    return bytes;
}

void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    Image image(bytes.size());
    image.put(0, bytes).write(path);
}

std::uint32_t zlibCrc(const std::vector<std::uint8_t> &bytes) {
    uLong crc = ::crc32(0, nullptr, 0);
    // zlib takes the length as a uInt, so longer input goes in pieces, each continuing the last
    // CRC: 3000000000 bytes go as 2147483647 and 852516353.
    for (std::size_t at = 0; at < bytes.size(); at += UINT_MAX / 2)
        crc = ::crc32(crc, bytes.data() + at,
                      static_cast<uInt>(std::min<std::size_t>(UINT_MAX / 2, bytes.size() - at)));
    return static_cast<std::uint32_t>(crc);
}

int runProcess(const std::vector<std::string> &arguments) {
    // argv wants writable strings; the pointers hold because copies is not changed after they are
    // taken.
    std::vector<std::string> copies(arguments);
    std::vector<char *> argv;
    argv.reserve(copies.size() + 1);
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv.front(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status, so it counts as -1 too.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace patches::testing

#pragma once

#include "patches/byte_io.h"
#include "patches/fd_bytes.h"
#include "patches/overlay_source.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace patches {

// How gtest shows an error: its kind's name and every number.
void PrintTo(const Error &error, std::ostream *out);
void PrintTo(ErrorKind kind, std::ostream *out);

} // namespace patches

namespace patches::testing {

// A scratch folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    ScratchDir(ScratchDir &&) = delete;
    ScratchDir &operator=(ScratchDir &&) = delete;
    ~ScratchDir();

    [[nodiscard]] const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A file opened for reading and writing (made if missing), closed when the object goes.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path &path);
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    OpenFile(OpenFile &&) = delete;
    OpenFile &operator=(OpenFile &&) = delete;
    ~OpenFile();

    [[nodiscard]] int fd() const { return m_fd; }
    // The file as a source or an output, of the size it has now. Throws when fstat fails.
    [[nodiscard]] FdSource source() const;
    [[nodiscard]] FdOutput output() const;

private:
    int m_fd;
};

// An image of zero bytes with blocks of other bytes put over it, later ones over earlier ones; a
// file made from it is sparse where no block is, so images past 16 MiB cost little disk.
class Image {
public:
    explicit Image(std::uint64_t size = 0)
        : m_size(size) {}

    [[nodiscard]] std::uint64_t size() const { return m_size; }
    [[nodiscard]] const std::vector<Edit> &blocks() const { return m_blocks; }

    Image &put(std::uint64_t offset, std::vector<std::uint8_t> bytes);
    // The same image cut or extended with zero bytes to size.
    [[nodiscard]] Image resized(std::uint64_t size) const;
    // Writes the image to path, made anew. Throws when it cannot.
    void write(const std::filesystem::path &path) const;
    // The whole image in memory, or count bytes of it from offset.
    [[nodiscard]] std::vector<std::uint8_t> bytes() const;
    [[nodiscard]] std::vector<std::uint8_t> bytes(std::uint64_t offset, std::size_t count) const;

private:
    std::uint64_t m_size;
    std::vector<Edit> m_blocks;
};

// count bytes of a fixed pseudo-random sequence chosen by seed.
[[nodiscard]] std::vector<std::uint8_t> randomBytes(std::uint32_t seed, std::size_t count);

// The whole of a source in memory. Throws when a read fails.
[[nodiscard]] std::vector<std::uint8_t> readAll(const ByteSource &source);

// Writes bytes to path, made anew. Throws when it cannot.
void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);

// The CRC32 of bytes by zlib itself.
[[nodiscard]] std::uint32_t zlibCrc(const std::vector<std::uint8_t> &bytes);

// Runs a program found on PATH with its output going where the test's goes; gives its exit
// status, or -1 when it could not run or did not exit.
[[nodiscard]] int runProcess(const std::vector<std::string> &arguments);

} // namespace patches::testing

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace romtext::testing {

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

// The smallest image that holds every field.
inline constexpr std::size_t FullRomSize = 312541;

// A ROM image made by the test in a scratch folder: every byte a pattern that no field would hold
// by chance, so a stray write shows.
class SyntheticRom {
public:
    explicit SyntheticRom(std::size_t size = std::size_t{512} * 1024,
                          std::string_view name = "game.smc");

    [[nodiscard]] std::string path() const { return m_file.string(); }
    [[nodiscard]] const std::filesystem::path &dir() const { return m_dir.path(); }

    // The byte a fresh image holds at a 1-based position.
    [[nodiscard]] static std::uint8_t patternAt(std::size_t position);

    // The whole file as it is now.
    [[nodiscard]] std::vector<std::uint8_t> bytes() const;

    // Puts raw bytes from a 1-based position.
    void put(std::size_t position, const std::vector<std::uint8_t> &bytes) const;

    // Puts the text, encoded, at the start of the given table row (0-based) and 0x00 over the rest
    // of the row's bytes. Text must hold only characters of the code table.
    void putField(std::size_t row, std::string_view text) const;

private:
    ScratchDir m_dir;
    std::filesystem::path m_file;
};

// The bytes a field of count bytes holds for text: its characters encoded, cut at count, then
// 0x00. Throws std::invalid_argument for a character outside the code table.
[[nodiscard]] std::vector<std::uint8_t> encoded(std::string_view text, std::size_t count);

// One letter a row (A to Z, then a to i): a text even the two-byte fields hold with a 0x00 after.
[[nodiscard]] std::string rowLetter(std::size_t row);

// How many descriptors this process has open.
[[nodiscard]] std::size_t openDescriptorCount();

// The bytes this process has allocated and not freed, from whichever allocator is in use.
[[nodiscard]] std::size_t memoryInUse();

// Every byte of the file at path as it stands on disk; none when it does not open.
inline std::vector<std::uint8_t> bytesOf(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace romtext::testing

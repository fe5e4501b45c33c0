#pragma once

// Patches built byte by byte in the tests, as the formats' published descriptions give them, so
// that the library's readers meet patches it did not write, well formed or not.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace patches::testing {

class IpsBuilder {
public:
    IpsBuilder &record(std::uint32_t offset, const std::vector<std::uint8_t> &bytes);
    IpsBuilder &run(std::uint32_t offset, std::uint16_t count, std::uint8_t value);
    // "EOF", and the length to cut the result to when there is one.
    [[nodiscard]] std::vector<std::uint8_t>
    finish(std::optional<std::uint32_t> truncation = std::nullopt) const;

private:
    std::vector<std::uint8_t> m_bytes{'P', 'A', 'T', 'C', 'H'};
};

class BpsBuilder {
public:
    BpsBuilder(std::uint64_t sourceSize, std::uint64_t targetSize, std::string_view metadata = {});

    // A number as the format writes it: 7 bits a byte, low bits first, 0x80 on the last byte,
    // one taken off what is left after each other byte.
    static void number(std::vector<std::uint8_t> &bytes, std::uint64_t value);

    BpsBuilder &sourceRead(std::uint64_t length);
    BpsBuilder &targetRead(const std::vector<std::uint8_t> &bytes);
    BpsBuilder &sourceCopy(std::uint64_t length, std::int64_t move);
    BpsBuilder &targetCopy(std::uint64_t length, std::int64_t move);
    // Bytes as they stand, for numbers no writer would make.
    BpsBuilder &raw(const std::vector<std::uint8_t> &bytes);
    // The patch ended by the CRC32s given for the source and the target, and its own.
    [[nodiscard]] std::vector<std::uint8_t> finish(std::uint32_t sourceCrc,
                                                   std::uint32_t targetCrc) const;
    // Any bytes ended so.
    [[nodiscard]] static std::vector<std::uint8_t>
    sealed(std::vector<std::uint8_t> bytes, std::uint32_t sourceCrc, std::uint32_t targetCrc);

private:
    void action(unsigned kind, std::uint64_t length);
    void move(std::int64_t by);

    std::vector<std::uint8_t> m_bytes{'B', 'P', 'S', '1'};
};

} // namespace patches::testing

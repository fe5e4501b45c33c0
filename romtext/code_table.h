#pragma once

#include <array>
#include <cstdint>

// The game's one-byte character code: 68 characters, each with its own byte. For all but "_" the
// byte is the character's ASCII code plus 0x30; "_" stands for 0x00. Upper and lower case are
// distinct characters. Every other character and every other byte has no meaning.

namespace romtext {

struct CodeEntry {
    char character;
    std::uint8_t byte;
};

inline constexpr std::size_t CodeTableSize = 68;

// The characters in the order the game's own tables list them: A to Z, a to z, space, 0 to 9,
// ".", ":", "_", "?", "'".
inline constexpr std::array<CodeEntry, CodeTableSize> CodeTable = [] {
    constexpr std::uint8_t shift = 0x30;
    std::array<CodeEntry, CodeTableSize> table{};
    std::size_t next = 0;
    const auto add = [&](char c) {
        const auto byte = c == '_' ? std::uint8_t{0x00} : static_cast<std::uint8_t>(c + shift);
        table.at(next++) = CodeEntry{c, byte};
    };
    for (char c = 'A'; c <= 'Z'; ++c)
        add(c);
    for (char c = 'a'; c <= 'z'; ++c)
        add(c);
    add(' ');
    for (char c = '0'; c <= '9'; ++c)
        add(c);
    for (const char c : {'.', ':', '_', '?', '\''})
        add(c);
    return table;
}();

} // namespace romtext

/*
 * Checks both directions of the codec, DecodeByte and EncodeChar, against a second copy of the
 * code built by expectedCode. The first four tests sweep all 256 byte values or all 128 ASCII
 * characters, so an extra entry fails as surely as a missing one. The two parameterized suites
 * then pin single inputs at the borders of the ranges and inputs that are not exactly one
 * character of the code.
 */
#include "romtext/ascii_control.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using romtext::ASCIIControl;

// The code written out range by range, independently of the table the codec is built from.
std::map<std::uint8_t, char> expectedCode() {
    std::map<std::uint8_t, char> code;
    const auto range = [&](char first, char last, std::uint8_t firstByte) {
        for (char c = first; c <= last; ++c)
            code[static_cast<std::uint8_t>(firstByte + (c - first))] = c;
    };
    // The letters take 0x71 to 0x8A and 0x91 to 0xAA, the digits 0x60 to 0x69: 'C' is 0x71 + 2 =
    // 0x73. With the six single characters below that makes 26 + 26 + 10 + 6 = 68.
    range('A', 'Z', 0x71);
    range('a', 'z', 0x91);
    range('0', '9', 0x60);
    code[0x50] = ' ';
    code[0x5E] = '.';
    code[0x6A] = ':';
    code[0x6F] = '?';
    code[0x57] = '\'';
    code[0x00] = '_';
    return code;
}

TEST(CodeTable, HoldsSixtyEightCharacters) {
    // A set compares the characters themselves, so two bytes decoding to the same one would count
    // once and the size would fall short.
    std::set<std::string_view> characters;
    // An int counter can pass 0xFF and end the loop; a std::uint8_t would wrap to 0 and run
    // forever.
    for (int value = 0; value <= 0xFF; ++value) {
        const std::string_view text = ASCIIControl::DecodeByte(static_cast<std::uint8_t>(value));
        if (!text.empty())
            characters.insert(text);
    }
    EXPECT_EQ(characters.size(), 68U);
    // The map is keyed by byte, so ranges that overlapped would overwrite each other and lower
    // this count.
    EXPECT_EQ(expectedCode().size(), 68U);
}

TEST(CodeTable, DecodesEveryByte) {
    const auto code = expectedCode();
    for (int value = 0; value <= 0xFF; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const auto found = code.find(byte);
        const std::string expected = found == code.end() ? "" : std::string(1, found->second);
        EXPECT_EQ(ASCIIControl::DecodeByte(byte), expected) << "byte " << value;
    }
}

TEST(CodeTable, EncodesEveryAsciiCharacter) {
    // The expected code turned round, from character to byte; it loses nothing because no
    // character appears twice.
    std::map<char, std::uint8_t> bytes;
    for (const auto &[byte, character] : expectedCode())
        bytes[character] = byte;
    for (int value = 0; value < 128; ++value) {
        const auto c = static_cast<char>(value);
        const auto found = bytes.find(c);
        const auto encoded = ASCIIControl::EncodeChar(std::string(1, c));
        if (found == bytes.end()) {
            EXPECT_FALSE(encoded.has_value()) << "character " << value;
        } else {
            // An empty optional never equals a byte, so a character that fails to encode is
            // reported here too.
            EXPECT_EQ(encoded, found->second) << "character " << value;
        }
    }
}

TEST(CodeTable, DecodingThenEncodingGivesTheByteBack) {
    for (int value = 0; value <= 0xFF; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const std::string_view text = ASCIIControl::DecodeByte(byte);
        if (!text.empty()) {
            EXPECT_EQ(ASCIIControl::EncodeChar(text), byte) << "byte " << value;
        }
    }
}

struct EncodeCase {
    std::string input;
    std::optional<std::uint8_t> byte;
};

void PrintTo(const EncodeCase &encode, std::ostream *out) {
    *out << "encode \"" << encode.input << '"';
}

class EncodeChar : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeChar, GivesTheTableByteOrNothing) {
    EXPECT_EQ(ASCIIControl::EncodeChar(GetParam().input), GetParam().byte);
}

// Empty, two-character and non-ASCII inputs give nothing. The last case is one NUL character, not
// an empty string: byte 0x00 stands for '_', so NUL itself has no byte.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, EncodeChar,
    ::testing::Values(EncodeCase{"A", 0x71}, EncodeCase{"a", 0x91}, EncodeCase{"0", 0x60},
                      EncodeCase{" ", 0x50}, EncodeCase{"'", 0x57}, EncodeCase{"_", 0x00},
                      EncodeCase{"", std::nullopt}, EncodeCase{"!", std::nullopt},
                      EncodeCase{"-", std::nullopt}, EncodeCase{"AB", std::nullopt},
                      EncodeCase{"\xC3\xA9", std::nullopt}, // é
                      EncodeCase{"\xC3", std::nullopt},
                      EncodeCase{std::string(1, '\0'), std::nullopt}));

struct DecodeCase {
    std::uint8_t byte;
    std::string text;
};

void PrintTo(const DecodeCase &decode, std::ostream *out) {
    *out << "decode " << static_cast<int>(decode.byte);
}

class DecodeByte : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeByte, GivesTheTableCharacterOrNothing) {
    EXPECT_EQ(ASCIIControl::DecodeByte(GetParam().byte), GetParam().text);
}

// The empty results sit next to used bytes: 0x8B follows 'Z' at 0x8A, 0x4F and 0x51 surround the
// space at 0x50, and 0x01 follows '_'.
INSTANTIATE_TEST_SUITE_P(EdgeCases, DecodeByte,
                         ::testing::Values(DecodeCase{0x00, "_"}, DecodeCase{0x71, "A"},
                                           DecodeCase{0xAA, "z"}, DecodeCase{0x8B, ""},
                                           DecodeCase{0x51, ""}, DecodeCase{0xFF, ""},
                                           DecodeCase{0x01, ""}, DecodeCase{0x4F, ""}));

} // namespace

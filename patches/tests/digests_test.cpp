// The digests against the values the algorithms' own descriptions give, and against Python's
// hashlib and zlib over a generated file, with and without a copier's header.

#include "test_files.h"

#include "patches/digests.h"
#include "patches/memory_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

using namespace patches;
using namespace patches::testing;

// The hash digests are kept as lower-case hex text, to be compared with what hexOf gives, and the
// CRC as a number.
struct Known {
    std::string input;
    std::uint32_t crc32;
    std::string md5;
    std::string sha1;
    std::string sha256;
};

TEST(Digests, GiveTheKnownValues) {
    const std::vector<Known> known{
        {"", 0x00000000, "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 0x352441C2, "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const Known &value : known) {
        // Copying from begin() to end() leaves out the string's closing zero byte, so "abc" is
        // digested as 3 bytes.
        const std::vector<std::uint8_t> bytes(value.input.begin(), value.input.end());
        const auto digests = digestSource(MemorySource(bytes));
        ASSERT_TRUE(digests.has_value());
        EXPECT_EQ(digests->whole.size, bytes.size());
        EXPECT_EQ(digests->whole.crc32, value.crc32) << value.input;
        EXPECT_EQ(hexOf(digests->whole.md5), value.md5) << value.input;
        EXPECT_EQ(hexOf(digests->whole.sha1), value.sha1) << value.input;
        EXPECT_EQ(hexOf(digests->whole.sha256), value.sha256) << value.input;
        // No header length was passed, so the second set of digests must be absent, not a repeat
        // of the first.
        EXPECT_FALSE(digests->withoutHeader.has_value());
    }
}

TEST(Digests, WithoutAHeaderAreThoseOfTheRest) {
    const std::vector<std::uint8_t> bytes = randomBytes(1, 200000);
    // The last two lengths take the whole file and more than the file. Both must leave a rest of
    // zero bytes and not fail.
    for (const std::uint64_t header : {std::uint64_t{1}, std::uint64_t{512}, std::uint64_t{70000},
                                       std::uint64_t{200000}, std::uint64_t{300000}}) {
        const auto digests = digestSource(MemorySource(bytes), header);
        ASSERT_TRUE(digests.has_value());
        // The header is held to the file's size, since begin() + 300000 would lie outside the
        // 200000 bytes.
        const std::vector<std::uint8_t> rest(
            bytes.begin() +
                static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(header, bytes.size())),
            bytes.end());
        // Asking for a header to be left out must not change the digests of the whole.
        EXPECT_EQ(digests->whole, digestSource(MemorySource(bytes))->whole) << header;
        ASSERT_TRUE(digests->withoutHeader.has_value());
        EXPECT_EQ(*digests->withoutHeader, digestSource(MemorySource(rest))->whole) << header;
    }
}

TEST(Digests, AgreeWithPythonsHashlibAndZlib) {
    const ScratchDir dir;
    const auto path = dir.path() / "game.smc";
    // The odd 7 bytes keep both lengths off the hashes' 64-byte blocks: 1049095 bytes with the
    // header and 1048583 without it each end in a block of 7 bytes.
    writeFile(path, randomBytes(2, 1024 * 1024 + 512 + 7));
    const OpenFile file(path);
    const auto digests = digestSource(file.source(), 512);
    ASSERT_TRUE(digests.has_value() && digests->withoutHeader.has_value());
    // Each pair holds the header length passed to the script and the digests the library found for
    // the bytes after it.
    const std::array<std::pair<int, Digests>, 2> cases{
        {{0, digests->whole}, {512, digests->withoutHeader.value()}}};
    for (const auto &testCase : cases) {
        const int header = testCase.first;
        const Digests &found = testCase.second;
        // Eight hex digits and the closing zero. The format pads with zeros, so 0x1234 is passed
        // as 00001234.
        std::array<char, 9> crc{};
        static_cast<void>(std::snprintf(crc.data(), crc.size(), "%08x", found.crc32));
        // The script is handed the library's values to check against its own, and its exit status
        // of 0 means that they agree.
        EXPECT_EQ(runProcess({"python3", PATCHES_INDEPENDENT_CHECK, "digests", path.string(),
                              std::to_string(header), std::to_string(found.size), crc.data(),
                              hexOf(found.md5), hexOf(found.sha1), hexOf(found.sha256)}),
                  0);
    }
}

} // namespace

/*
 * Checks the helpers behind a ROM folder browser: splitting a pattern string, matching file names,
 * joining and breaking up paths, finding the root a folder lies under, and listing a folder. The
 * pattern and path tests work on strings alone. The listing tests build real files in a scratch
 * directory and hand listFolder the split RomPatterns, so they also depend on the splitting and
 * matching. They need a file system with symbolic links, FIFOs and names that may differ only in
 * case.
 */
#include "romtext/tests/synthetic_rom.h"
#include "windows/rom_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ranges>

namespace {

using namespace windows;
using Names = std::vector<std::string>;

TEST(RomFolders, ThePatternStringSplitsOnSemicolonsWithoutTheBlanks) {
    EXPECT_EQ(splitPatterns(RomPatterns), Names({"*.smc", "*.sfc", "*.fic"}));
    // Splitting at each semicolon gives " *.a ", "", "*.b" and " "; trimming empties the last, and
    // empty pieces are dropped, which leaves two patterns.
    EXPECT_EQ(splitPatterns(" *.a ;;*.b; "), Names({"*.a", "*.b"}));
    EXPECT_EQ(splitPatterns(""), Names());
}

struct MatchCase {
    std::string name;
    std::string pattern;
    bool matches;
};

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, IgnoresCaseAndTakesStarsAndQuestionMarks) {
    EXPECT_EQ(matchesPattern(GetParam().name, GetParam().pattern), GetParam().matches);
}

// "abcabd" against "*abd" needs backtracking: the star first tries to stop before the leading
// "ab", fails at "c", and must grow to take "abc". A star may take nothing, while a question mark
// needs exactly one character.
INSTANTIATE_TEST_SUITE_P(
    RomFolders, Matching,
    ::testing::Values(MatchCase{"game.smc", "*.smc", true}, MatchCase{"GAME.SMC", "*.smc", true},
                      MatchCase{"Game.Sfc", "*.sfc", true}, MatchCase{".smc", "*.smc", true},
                      MatchCase{"game.smc.bak", "*.smc", false},
                      MatchCase{"game.smcx", "*.smc", false}, MatchCase{"gamesmc", "*.smc", false},
                      MatchCase{"a.b.smc", "*.smc", true}, MatchCase{"x1.fic", "x?.fic", true},
                      MatchCase{"x.fic", "x?.fic", false}, MatchCase{"abcabd", "*abd", true},
                      MatchCase{"anything", "*", true}, MatchCase{"", "*", true},
                      MatchCase{"", "?", false}),
    [](const ::testing::TestParamInfo<MatchCase> &caseInfo) {
        // A name gtest accepts: the case's number, then its name and pattern in letters and digits.
        std::string label = std::to_string(caseInfo.index) + "_" + caseInfo.param.name + "_" +
                            caseInfo.param.pattern;
        // The cast keeps bytes above ASCII from reaching isalnum as negative values, which is
        // undefined. The two empty names both reduce to underscores, so only the index keeps their
        // labels apart: "12___" and "13___".
        std::ranges::replace_if(
            label, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
        return label;
    });

TEST(RomFolders, JoinsWithOneSeparatorAtTheRootAndBelow) {
    EXPECT_EQ(joinPath("/", "game.smc"), "/game.smc");
    EXPECT_EQ(joinPath("/roms", "game.smc"), "/roms/game.smc");
    EXPECT_EQ(joinPath("/roms/", "game.smc"), "/roms/game.smc");
}

TEST(RomFolders, ThePathChainRunsFromTheRootDown) {
    EXPECT_EQ(pathChain("/"), Names({"/"}));
    EXPECT_EQ(pathChain("/roms/snes"), Names({"/", "/roms", "/roms/snes"}));
    EXPECT_EQ(pathChain("/roms//snes/"), Names({"/", "/roms", "/roms/snes"}));
}

TEST(RomFolders, AFolderBelongsToTheLongestRootAboveIt) {
    const Names roots{"/", "/media/usb", "/media/usb2"};
    EXPECT_EQ(rootOf("/home/me", roots), "/");
    EXPECT_EQ(rootOf("/media/usb", roots), "/media/usb");
    EXPECT_EQ(rootOf("/media/usb/roms", roots), "/media/usb");
    EXPECT_EQ(rootOf("/media/usb2/roms", roots), "/media/usb2");
    // "/media/usb" is a prefix of this text but not a parent folder, so a root must match up to a
    // separator.
    EXPECT_EQ(rootOf("/media/usbstick", roots), "/");
    EXPECT_EQ(rootOf("/home", Names{"/media"}), "");
}

TEST(RomFolders, ListsSubdirectoriesAndVisibleRomFilesSortedByName) {
    const romtext::testing::ScratchDir dir;
    for (const char *name :
         {"b.smc", "A.SFC", "c.Fic", ".hidden.smc", "notes.txt", "game.smc.bak", "rom.sm"})
        std::ofstream(dir.path() / name) << "x";
    // Neither the patterns nor the leading dot filter directories: "dir.smc" and ".config" are
    // both expected among the subdirectories.
    for (const char *name : {"zeta", "Alpha", "dir.smc", ".config"})
        std::filesystem::create_directory(dir.path() / name);
    // Links count as what they lead to; what is neither a directory nor a file is not listed.
    std::filesystem::create_symlink(dir.path() / "b.smc", dir.path() / "link.smc");
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "broken.smc");
    std::filesystem::create_directory_symlink(dir.path() / "zeta", dir.path() / "linked");
    // The name fits a pattern, so only the file type can keep the pipe out of the listing.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.smc").c_str(), 0600), 0);

    const auto listing = listFolder(dir.path().string(), splitPatterns(RomPatterns));
    ASSERT_TRUE(listing.has_value()) << listing.error();
    EXPECT_EQ(listing->files, Names({"A.SFC", "b.smc", "c.Fic", "link.smc"}));
    EXPECT_EQ(listing->subdirectories, Names({".config", "Alpha", "dir.smc", "linked", "zeta"}));
}

TEST(RomFolders, SortsByTheBytesWithLettersFoldedThenByTheBytes) {
    const romtext::testing::ScratchDir dir;
    // "_" lies between the upper and the lower case letters; bytes above ASCII come last; a name
    // that starts another, once folded, comes first.
    const Names sorted{"_x.smc",  "AB.smc", "ab.smc", "AB.smc.smc", "Ax.smc",       "ax.smc",
                       "AXE.smc", "B.smc",  "b.smc",  "z.smc",      "\xc3\xa9.smc", "\xff.smc"};
    // Creating the files in reverse keeps creation order from passing for sorted order.
    for (const std::string &name : std::views::reverse(sorted))
        std::ofstream(dir.path() / name) << "x";

    const auto listing = listFolder(dir.path().string(), splitPatterns(RomPatterns));
    ASSERT_TRUE(listing.has_value()) << listing.error();
    // "AB.smc" and "ab.smc" fold to the same text, so the raw bytes decide and the capital comes
    // first.
    EXPECT_EQ(listing->files, sorted);
}

TEST(RomFolders, AFolderThatCannotBeReadFailsWithTheSystemsText) {
    const romtext::testing::ScratchDir dir;
    const auto listing = listFolder((dir.path() / "gone").string(), splitPatterns(RomPatterns));
    ASSERT_FALSE(listing.has_value());
    EXPECT_EQ(listing.error(), "No such file or directory");
}

} // namespace

// What varnook-text loads to do its work: each command only the shared libraries it uses, as the
// dynamic loader reports them (LD_DEBUG=files), so that a command that needs no transliteration
// never pays for loading ICU; and the transliteration, which does need it, still finds its module
// beside the program, or says plainly that it cannot.

#include "cli/tests/cli_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli::testing::Outcome;
using cli::testing::TranslatedRom;

// The libraries no command loads at its start: the large ones, which the tool links statically or
// loads on demand. The C++ library is among them only where the build links it statically (not
// in a build with the sanitizers).
std::vector<std::string> neverAtStart() {
    std::vector<std::string> names{"libicu",       "/varnook-transliteration",
                                   "libgettextpo", "libjsoncpp",
                                   "libnettle",    "libhogweed",
                                   "libdeflate",   "libcsv",
                                   "libunistring"};
    if (VARNOOK_TEXT_STATIC_CXX)
        names.emplace_back("libstdc++");
    return names;
}

struct StartCase {
    std::string name;
    std::vector<std::string> arguments; // {image} and {list} stand for the test's files
    std::string list;                   // written to {list}
};

void PrintTo(const StartCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

// The tool run with the loader reporting every file it loads on standard error.
Outcome runReportingLoads(const TranslatedRom &rom, const StartCase &testCase) {
    const std::filesystem::path list = rom.dir() / "list.csv";
    cli::testing::writeText(list, testCase.list);
    std::vector<std::string> arguments{"env", "LD_DEBUG=files", VARNOOK_TEXT};
    for (const std::string &argument : testCase.arguments)
        arguments.push_back(
            cli::testing::filledIn(argument, {{"{image}", rom.path()}, {"{list}", list.string()}}));
    return cli::testing::runProcess(rom.dir(), arguments);
}

// The files the loader's report says it loaded, one a line: only its own lines count, not what
// the program or a sanitizer writes to standard error besides.
std::string loadedFiles(const std::string &report) {
    std::istringstream lines(report);
    std::string loaded;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("file=");
        if (at != std::string::npos)
            loaded += line.substr(at, line.find(' ', at) - at) + "\n";
    }
    return loaded;
}

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, LoadsNoneOfTheLargeLibraries) {
    const TranslatedRom rom;
    const Outcome outcome = runReportingLoads(rom, GetParam());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string loaded = loadedFiles(outcome.err);
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << "the loader said nothing";
    for (const std::string &name : neverAtStart())
        EXPECT_EQ(loaded.find(name), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StartUp,
    ::testing::Values(
        StartCase{"Show", {"show", "{image}", "3"}, ""},
        StartCase{"ExportCsv", {"export", "{image}"}, ""},
        StartCase{"ExportPo", {"export", "--format", "po", "{image}"}, ""},
        StartCase{"ExportJson", {"export", "--format", "json", "{image}"}, ""},
        StartCase{"ImportCsv", {"import", "--dry-run", "{image}", "{list}"}, "box,text\n2,Hi\n"}),
    [](const auto &testCase) { return testCase.param.name; });

// A character the code lacks needs the transliteration, which finds its module where the build
// put it and ICU with it.
TEST(StartUp, LoadsTheTransliterationForATextThatNeedsIt) {
    const TranslatedRom rom;
    const Outcome outcome =
        runReportingLoads(rom, {"",
                                {"import", "--transliterate", "--dry-run", "{image}", "{list}"},
                                "box,text\n2,H\xC3\xBC\n"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const std::string name : {"/varnook/modules/varnook-transliteration.so", "file=libicuuc"})
        EXPECT_NE(outcome.err.find(name), std::string::npos) << name << "\n" << outcome.err;
    EXPECT_NE(outcome.out.find("-> \"Hu\""), std::string::npos) << outcome.out;
}

// Without its module the tool still reads and checks the list, and names what it cannot load.
TEST(StartUp, NamesTheTransliterationModuleItCannotLoad) {
    const TranslatedRom rom;
    const std::filesystem::path alone = rom.dir() / "bin" / "varnook-text";
    std::filesystem::create_directory(alone.parent_path());
    std::filesystem::copy_file(VARNOOK_TEXT, alone);
    cli::testing::writeText(rom.dir() / "list.csv", "box,text\n2,H\xC3\xBC\n");
    const Outcome outcome = cli::testing::runProcess(
        rom.dir(), {alone.string(), "import", rom.path(), (rom.dir() / "list.csv").string()});
    EXPECT_EQ(outcome.status, 1);
    // Looked for by its path from the program's folder, as the build and the package lay it out.
    const std::string cannotLoad = "list.csv:2: box 2: the text holds a character the game's code "
                                   "does not store, and the tool cannot suggest what could stand "
                                   "for it: cannot load the transliteration module: " +
                                   rom.dir().string() + "/";
    EXPECT_NE(outcome.err.find(cannotLoad), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("/varnook/modules/varnook-transliteration.so"), std::string::npos)
        << outcome.err;
}

} // namespace

// export -o: the list appears whole or not at all, over a link the file it names is replaced, the
// image is refused under any name, and standard output as a pipe is written directly.

#include "cli/tests/cli_test_support.h"

#include "romtext/tests/faulty_file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using cli::testing::Outcome;
using cli::testing::TranslatedRom;
using romtext::testing::Fault;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
namespace fs = std::filesystem;

// Differs from what an export of the test image gives, so reading the file back shows whether the
// old list or the new one is in place.
constexpr std::string_view OldList = "box,text\n2,Ab\n";

// Every name in a folder, hidden ones included.
std::set<std::string> namesIn(const fs::path &folder) {
    // A directory is listed in no fixed order; a set makes two listings comparable with ==.
    // Subfolders are not entered.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The list export writes to standard output for the image.
std::string exported(const TranslatedRom &rom) {
    // Runs over the system's own file access, so a fault set up for another run cannot touch this
    // reference text.
    const Outcome run = cli::testing::runTool({"export", rom.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// A failing call of the write and what the tool says of it; {out} stands for the -o file.
struct FailureCase {
    // The name becomes part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    std::string name;
    Fault fault;
    std::string err;
    bool replaced; // whether the new list is in place all the same
};

void PrintTo(const FailureCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class FailingExport : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailingExport, LeavesTheOldListWholeAndSaysWhatFailed) {
    const TranslatedRom rom;
    const fs::path list = rom.dir() / "fields.csv";
    cli::testing::writeText(list, OldList);
    // Taken once the old list exists, so the set holds the image and the list, and any extra name
    // after the run is a leftover.
    const std::set<std::string> names = namesIn(rom.dir());
    FaultyFileAccess files(romtext::SystemFileAccess(), GetParam().fault);

    const Outcome run = cli::testing::runTool({"export", rom.path(), "-o", list.string()}, files);

    // Without this check a fault that never came into play would go unnoticed, and the
    // expectations below would be judging an ordinary export.
    ASSERT_TRUE(files.struck());
    EXPECT_EQ(run.status, 1);
    std::string err = GetParam().err;
    // A message can hold {out} more than once, as the full-disk one does. The search restarts from
    // the front each time and ends because the path put in does not itself contain {out}.
    for (std::size_t at = err.find("{out}"); at != std::string::npos; at = err.find("{out}"))
        err.replace(at, 5, list.string());
    EXPECT_EQ(run.err, err);
    // When the new list is expected, a second export without faults supplies the text to compare
    // with.
    EXPECT_EQ(cli::testing::readText(list), GetParam().replaced ? exported(rom) : OldList);
    EXPECT_EQ(namesIn(rom.dir()), names) << "a temporary file left behind";
}

// The cases follow the steps of the write: data, flush, rename, then the folder's flush. A failure
// up to and including the rename leaves the old list; after the rename the new one is already in
// place, so the last case expects it although the status is still 1. FullDiskHalfWay lets part of
// the data through before the error, and the message must not differ from that of a write that
// fails at once.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailingExport,
    ::testing::Values(
        FailureCase{"FullDisk",
                    {FileCall::Write, 1, {ENOSPC}, true},
                    "varnook-text: cannot write {out}: No space left on device; {out} is as it "
                    "was\n",
                    false},
        FailureCase{"FullDiskHalfWay",
                    {FileCall::Write, 1, {romtext::testing::ShortTransfer, ENOSPC}, true},
                    "varnook-text: cannot write {out}: No space left on device; {out} is as it "
                    "was\n",
                    false},
        FailureCase{"FailingFlush",
                    {FileCall::Fdatasync, 1, {EIO}, true},
                    "varnook-text: cannot put {out} on the disk: Input/output error; {out} is "
                    "as it was\n",
                    false},
        FailureCase{"FailingRename",
                    {FileCall::Rename, 1, {EIO}, true},
                    "varnook-text: cannot put the new {out} in place: Input/output error; {out} "
                    "is as it was\n",
                    false},
        FailureCase{"FailingFolderFlush",
                    {FileCall::Fsync, 1, {EIO}, true},
                    "varnook-text: wrote {out}, but cannot put its folder's new entry on the "
                    "disk: Input/output error; a crash now could bring back what was there "
                    "before\n",
                    true}),
    [](const auto &testCase) { return testCase.param.name; });

TEST(ExportOutput, OverALinkReplacesTheFileItNamesAndKeepsTheLink) {
    const TranslatedRom rom;
    fs::create_directory(rom.dir() / "lists");
    const fs::path real = rom.dir() / "lists" / "fields.csv";
    cli::testing::writeText(real, OldList);
    // A relative target is resolved from the link's own folder, so this leads to the file in
    // lists.
    fs::create_symlink("lists/fields.csv", rom.dir() / "fields.csv");

    const Outcome run =
        cli::testing::runTool({"export", rom.path(), "-o", (rom.dir() / "fields.csv").string()});

    ASSERT_EQ(run.status, 0) << run.err;
    // Renaming a new file onto the link's own path would have put a plain file here and left the
    // real list old.
    EXPECT_TRUE(fs::is_symlink(rom.dir() / "fields.csv"));
    EXPECT_EQ(cli::testing::readText(real), exported(rom));
    // The list's real folder is the one checked for leftovers, as it must hold nothing but the
    // list.
    EXPECT_EQ(namesIn(rom.dir() / "lists"), std::set<std::string>{"fields.csv"});
}

TEST(ExportOutput, RefusesTheImageThroughAHardLinkOrASymbolicOneAndMakesNothing) {
    const TranslatedRom rom;
    // A hard link shares no path with the image and is no link to follow, so comparing names could
    // not tell that both are one file.
    fs::create_hard_link(rom.path(), rom.dir() / "hard.csv");
    fs::create_symlink(fs::path(rom.path()).filename(), rom.dir() / "soft.csv");
    const auto before = rom.bytes();
    // Taken after both links are made, so they belong to the expected names.
    const std::set<std::string> names = namesIn(rom.dir());

    for (const std::string name : {"hard.csv", "soft.csv"}) {
        const std::string output = (rom.dir() / name).string();
        const Outcome run = cli::testing::runTool({"export", rom.path(), "-o", output});
        // A refused output gives status 2, unlike the 1 of a write that fails on the way. The
        // message names the output as the user typed it, not the file it leads to.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "varnook-text: cannot write " + output + ": it is the same file as " +
                               rom.path() + ", which this command reads; give another file\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(rom.bytes(), before);
        EXPECT_EQ(namesIn(rom.dir()), names);
    }
}

TEST(ExportOutput, ToStandardOutputAsAPipeWritesThePipe) {
    const TranslatedRom rom;
    // The single quotes let the shell take paths with spaces whole; a path containing a single
    // quote would break the command.
    const std::string command =
        std::string("'") + VARNOOK_TEXT + "' export '" + rom.path() + "' -o /dev/stdout";
    // NOLINTNEXTLINE(cert-env33-c): a shell makes the tool's output a pipe, as a user's would
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string received;
    std::vector<char> buffer(4096);
    // fread returns 0 at the end of the pipe, and only the bytes it got are appended, since the
    // buffer has no terminator. Reading to the end before pclose lets the tool finish writing
    // instead of meeting a closed pipe.
    for (std::size_t got = 0; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        received.append(buffer.data(), got);
    // pclose returns the shell's wait status, which is 0 only after a normal exit with status 0.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(received, exported(rom));
}

} // namespace

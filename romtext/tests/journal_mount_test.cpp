// The journal on real file systems that refuse it, each made in a mount namespace of a child's
// own: a folder that takes no new file (no inode left), a disk with no room for the journal, and a
// read-only mount holding a journal. Making them needs the right to mount (root, as the tests run
// in CI); without it the tests are skipped, saying so.

#include "romtext/tests/child_process.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/edit_session.h"
#include "romtext/journal.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace romtext;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using romtext::testing::bytesOf;

constexpr const char *CannotMount = "cannot mount";

// Runs work in a forked child with a mount namespace of its own, over a tmpfs mounted with the
// given options at a scratch folder; what work returns, or CannotMount.
std::string inTmpfs(const std::string &options,
                    const std::function<std::string(const fs::path &folder)> &work) {
    const romtext::testing::ScratchDir scratch;
    return romtext::testing::inChild([&] {
               if (::unshare(CLONE_NEWNS) != 0 ||
                   ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::mount("tmpfs", scratch.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
                   return std::string(CannotMount);
               return work(scratch.path());
           })
        .text;
}

// An image of every field's row letter in folder, as a file of its own.
Bytes makeImage(const fs::path &path) {
    Bytes image(romtext::testing::FullRomSize, 0xEE);
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const Bytes text = romtext::testing::encoded(
            romtext::testing::rowLetter(row), static_cast<std::size_t>(OwnedLastIndex(row)) + 1);
        std::ranges::copy(text, image.begin() + FieldTable[row].firstPosition - 1);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(image.data()),
              static_cast<std::streamsize>(image.size()));
    return image;
}

// Loads the image, edits a row and applies: what the Apply said, and whether the image and its
// folder are as they were.
std::string applyInto(const fs::path &image, const Bytes &before) {
    ASCIIControl control;
    EditSession session(control);
    if (!session.Load(image.string()))
        return "does not load";
    session.SetText(13, "Refused");
    const auto written = session.Apply(IfChanged::Refuse);
    if (written)
        return "written";
    const auto *failure = std::get_if<WriteFailure>(&written.error());
    if (failure == nullptr)
        return "changed on disk";
    std::string said = shown(failure->error);
    if (bytesOf(image) != before)
        said += ", the image changed";
    if (fs::exists(JournalPath(image.string())))
        said += ", a journal left";
    return said;
}

std::string expectedRefusal(const fs::path &image, int error) {
    FieldError refused;
    refused.kind = FieldFailure::JournalNotWritten;
    refused.file = image.string();
    refused.systemError = error;
    return shown(refused);
}

// A file system that takes no journal: how it is made over the image, in the folder it mounts.
struct NoRoom {
    std::string name;
    std::string options;
    std::function<void(const fs::path &folder)> fill;
};

void PrintTo(const NoRoom &testCase, std::ostream *out) {
    *out << testCase.name;
}

class JournalRefused : public ::testing::TestWithParam<NoRoom> {};

TEST_P(JournalRefused, AndNothingIsWritten) {
    const std::string said = inTmpfs(GetParam().options, [](const fs::path &folder) {
        const fs::path image = folder / "game.sfc";
        const Bytes before = makeImage(image);
        GetParam().fill(folder);
        return applyInto(image, before) + "|" + expectedRefusal(image, ENOSPC);
    });
    if (said == CannotMount)
        GTEST_SKIP() << "this process may not mount a file system of its own";
    const std::size_t bar = said.find('|');
    EXPECT_EQ(said.substr(0, bar), said.substr(bar + 1));
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, JournalRefused,
    ::testing::Values(
        // The folder and the image take the only two inodes.
        NoRoom{"AFolderThatTakesNoNewFile", "nr_inodes=2,size=1m", [](const fs::path &) {}},
        // What is left filled, a page at a time, until the disk takes no more.
        NoRoom{"ADiskWithNoRoomLeft", "size=1m",
               [](const fs::path &folder) {
                   std::ofstream filler(folder / "filler", std::ios::binary);
                   const std::vector<char> page(4096, 'x');
                   while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) &&
                          filler.flush()) {
                   }
               }}),
    [](const auto &testCase) { return testCase.param.name; });

TEST(JournalOnARealFileSystem, AJournalOnAReadOnlyMountIsReportedAndLeft) {
    const std::string said = inTmpfs("size=1m", [](const fs::path &folder) {
        const fs::path image = folder / "game.sfc";
        Bytes before = makeImage(image);
        // A write of row 14 cut off half-way, its journal beside the image.
        const auto first = static_cast<std::size_t>(FieldTable[13].firstPosition) - 1;
        const auto count = static_cast<std::size_t>(OwnedLastIndex(13)) + 1;
        Journal journal{static_cast<std::int64_t>(before.size()), "another boot", 1, {}};
        journal.entries.push_back(
            {FieldTable[13].firstPosition,
             Bytes(before.begin() + static_cast<std::ptrdiff_t>(first),
                   before.begin() + static_cast<std::ptrdiff_t>(first + count)),
             romtext::testing::encoded("Half", count)});
        std::ranges::copy(journal.entries[0].newBytes,
                          before.begin() + static_cast<std::ptrdiff_t>(first));
        {
            std::ofstream out(image, std::ios::binary | std::ios::in);
            out.write(reinterpret_cast<const char *>(before.data()),
                      static_cast<std::streamsize>(before.size()));
            const Bytes bytes = EncodeJournal(journal);
            std::ofstream journalOut(JournalPath(image.string()), std::ios::binary);
            journalOut.write(reinterpret_cast<const char *>(bytes.data()),
                             static_cast<std::streamsize>(bytes.size()));
        }
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string(CannotMount);
        ASCIIControl control;
        EditSession session(control);
        const auto loaded = session.Load(image.string());
        if (!loaded)
            return "does not load: " + shown(loaded.error());
        std::string outcome = loaded->left ? nameOf(loaded->left->kind) + " " +
                                                 std::to_string(loaded->left->systemError)
                                           : std::string("settled");
        outcome += session.savedText(13).starts_with("Half") ? ", shown as it is" : ", not shown";
        outcome += fs::exists(JournalPath(image.string())) ? ", left" : ", removed";
        outcome += bytesOf(image) == before ? ", untouched" : ", changed";
        return outcome;
    });
    if (said == CannotMount)
        GTEST_SKIP() << "this process may not mount a file system of its own";
    EXPECT_EQ(said, "JournalLeft " + std::to_string(EROFS) + ", shown as it is, left, untouched");
}

} // namespace

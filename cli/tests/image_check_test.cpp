#include "cli/tests/cli_test_support.h"

#include "cli/import.h"

#include "romtext/field_table.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string_view>
#include <variant>

namespace {

using namespace cli;
using cli::testing::CountingFileAccess;
using cli::testing::TranslatedRom;

// A list that changes boxes 2 and 4, so that an import has something to write.
constexpr std::string_view Edits = "box,text\n2,Ab\n4,Cd\n";

std::string importFailure(romtext::FileAccess &files, const std::string &path, bool dryRun) {
    const auto imported = cli::testing::importList(files, path, "list.csv", Edits, dryRun);
    if (imported.has_value())
        return "no failure";
    const auto *image = std::get_if<ImageError>(&imported.error());
    return image == nullptr ? "a failure of the list" : image->message();
}

// An image that cannot be read whole: how the test makes it, and what the import then says
// after its path.
struct UnusableImage {
    std::string name;
    std::function<std::string(const TranslatedRom &)> makePath;
    std::function<std::string(const std::string &path)> says;
};

// Names the case in test output.
void PrintTo(const UnusableImage &testCase, std::ostream *out) {
    *out << testCase.name;
}

class Unusable : public ::testing::TestWithParam<UnusableImage> {};

TEST_P(Unusable, FailsTheImportBeforeTheFirstByte) {
    const TranslatedRom rom;
    const std::string path = GetParam().makePath(rom);
    const bool existed = std::filesystem::exists(path);
    const auto before = rom.bytes();
    CountingFileAccess files;

    for (const bool dryRun : {false, true})
        EXPECT_EQ(importFailure(files, path, dryRun), GetParam().says(path));
    EXPECT_EQ(files.writes(), 0);
    EXPECT_EQ(rom.bytes(), before);
    EXPECT_EQ(std::filesystem::exists(path), existed) << "a missing image must not be made";
}

std::string inScratch(const TranslatedRom &rom, const std::string &name) {
    return (rom.dir() / name).string();
}

INSTANTIATE_TEST_SUITE_P(
    Images, Unusable,
    ::testing::Values(
        UnusableImage{"NoImage",
                      [](const TranslatedRom &rom) { return inScratch(rom, "gone.sfc"); },
                      [](const std::string &path) {
                          return "cannot open " + path + " for reading: No such file or directory.";
                      }},
        UnusableImage{"Directory",
                      [](const TranslatedRom &rom) {
                          std::filesystem::create_directory(rom.dir() / "roms");
                          return inScratch(rom, "roms");
                      },
                      [](const std::string &path) { return path + " is not a regular file."; }},
        UnusableImage{"Fifo",
                      [](const TranslatedRom &rom) {
                          std::string path = inScratch(rom, "pipe.sfc");
                          EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                          return path;
                      },
                      [](const std::string &path) { return path + " is not a regular file."; }},
        UnusableImage{"CutShort",
                      [](const TranslatedRom &rom) {
                          std::filesystem::resize_file(
                              rom.path(), romtext::FieldTable.back().lastPosition() - 1);
                          return rom.path();
                      },
                      [](const std::string &path) {
                          return path + " is too short for box 35: it has 312540 bytes, but the "
                                        "box's field reaches position 312541.";
                      }}),
    [](const auto &testCase) { return testCase.param.name; });

// The real file system, except that the image does not open for writing, as a read-only file
// would not for a user who is not root.
class ReadOnly final : public romtext::testing::ForwardingFileAccess {
public:
    int open(const char *path, int flags, mode_t mode) override {
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return ForwardingFileAccess::open(path, flags, mode);
    }
};

TEST(ImageChecks, AnImageThatDoesNotOpenForWritingIsReportedByTheImportAndItsDryRun) {
    const TranslatedRom rom;
    const auto before = rom.bytes();
    ReadOnly files;

    for (const bool dryRun : {false, true}) {
        EXPECT_EQ(importFailure(files, rom.path(), dryRun),
                  "cannot open " + rom.path() +
                      " for writing: Permission denied. Nothing was written.");
    }
    EXPECT_EQ(rom.bytes(), before);
}

// The real file system, except that the second write of the image fails.
class SecondWriteFails final : public romtext::testing::ForwardingFileAccess {
public:
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        if (++m_writes == 2) {
            errno = EIO;
            return -1;
        }
        return ForwardingFileAccess::pwrite(fd, buffer, count, offset);
    }

private:
    int m_writes = 0;
};

TEST(ImageChecks, AWriteThatFailsPartWayNamesTheBoxesWrittenBeforeIt) {
    const TranslatedRom rom;
    SecondWriteFails files;

    EXPECT_EQ(importFailure(files, rom.path(), false),
              "cannot write box 4 of " + rom.path() +
                  ": Input/output error; its old bytes are back in place. Written before the "
                  "failure: box 2.");
    const auto rows = cli::testing::rowsOf(rom.path());
    EXPECT_EQ(rows.at(1).text, "Ab_________");
    EXPECT_EQ(rows.at(3).text, "D4__");
}

// The real file system, except that the flush fails, as a failing disk's does.
class FlushFails final : public romtext::testing::ForwardingFileAccess {
public:
    int fdatasync(int /*fd*/) override {
        errno = EIO;
        return -1;
    }
};

TEST(ImageChecks, AnImportThatDidNotReachTheDiskSaysSo) {
    const TranslatedRom rom;
    FlushFails files;

    EXPECT_EQ(importFailure(files, rom.path(), false),
              "cannot put the changes to " + rom.path() +
                  " on the disk: Input/output error. Written, but perhaps not on the disk or not "
                  "whole: box 2, box 4; import the list again.");
}

} // namespace

#include "cli/tests/cli_test_support.h"

#include "cli/import.h"

#include "romtext/field_table.h"
#include "romtext/journal.h"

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

TEST(ImageChecks, AWriteThatFailsPartWayWritesNothing) {
    const TranslatedRom rom;
    const auto before = rom.bytes();
    SecondWriteFails files;

    EXPECT_EQ(importFailure(files, rom.path(), false),
              "cannot write box 4 of " + rom.path() +
                  ": Input/output error; its old bytes are back in place. Nothing was written.");
    EXPECT_EQ(rom.bytes(), before);
}

// The real file system, except that every flush fails from the nth on, as a failing disk's does.
class FlushFails final : public romtext::testing::ForwardingFileAccess {
public:
    explicit FlushFails(int nth)
        : m_nth(nth) {}
    int fdatasync(int fd) override {
        if (++m_flushes >= m_nth) {
            errno = EIO;
            return -1;
        }
        return ForwardingFileAccess::fdatasync(fd);
    }

private:
    int m_nth;
    int m_flushes = 0;
};

TEST(ImageChecks, AnImportThatDidNotReachTheDiskSaysSo) {
    const TranslatedRom rom;
    const auto before = rom.bytes();
    // The journal is flushed before any field: a journal that does not reach the disk stops
    // everything.
    FlushFails journalFails(1);
    EXPECT_EQ(importFailure(journalFails, rom.path(), false),
              "cannot write the journal " + romtext::JournalPath(rom.path()) + " beside " +
                  rom.path() +
                  ": Input/output error (import -o NEW writes into a new image instead). Nothing "
                  "was written.");
    EXPECT_EQ(rom.bytes(), before);

    // The image's flush failing, and then its putting back too: the journal stays.
    FlushFails imageFails(2);
    EXPECT_EQ(importFailure(imageFails, rom.path(), false),
              "cannot put the changes to " + rom.path() +
                  " on the disk: Input/output error. What was written could not all be put back: " +
                  romtext::JournalPath(rom.path()) +
                  " stays beside the image, and the next command on it puts every field back as "
                  "it was.");
    EXPECT_EQ(cli::testing::rowsOf(rom.path()).at(1).text, "B2_________");
    EXPECT_EQ(rom.bytes(), before);
}

} // namespace

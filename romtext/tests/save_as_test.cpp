// Writing the edited rows into a new image: the open image stays byte for byte as it was, the new
// file holds it with the edits written in by Apply's rules and becomes the open image; the open
// image itself and what is no file are refused, a change on disk is asked about, and with every
// call of the seam failing in turn the target holds its old file or the whole new one, nothing
// else is left in the folder and the session stays as it was.

#include "faulty_file_access.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/fault_loop.h"
#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/box_table.h"
#include "romtext/edit_session.h"
#include "romtext/journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using namespace romtext;
using romtext::testing::encoded;
using romtext::testing::FaultShape;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
using romtext::testing::ForwardingFileAccess;
using romtext::testing::FullRomSize;
using romtext::testing::namesUnder;
using romtext::testing::rowLetter;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using romtext::testing::bytesOf;

// The image with a row's own bytes holding text, as Apply writes it.
Bytes withRow(Bytes image, std::size_t row, const std::string &text) {
    // The field spans the bytes the row owns, so a short text also clears what stood behind it:
    // encoded pads with 0x00 and cuts what does not fit. Positions in FieldTable are 1-based,
    // hence the minus one.
    const Bytes field = encoded(text, static_cast<std::size_t>(OwnedLastIndex(row)) + 1);
    std::ranges::copy(field, image.begin() + FieldTable.at(row).firstPosition - 1);
    return image;
}

// A session over an image of its own, every row holding its letter, loaded through a seam that
// a test may point elsewhere for the command it runs next.
class SaveAsTest : public ::testing::Test {
protected:
    SaveAsTest() {
        for (std::size_t row = 0; row < FieldCount; ++row)
            m_rom.putField(row, rowLetter(row));
        // Taken after the rows are filled and before Load, so it is what the session read and what
        // later comparisons start from.
        m_before = m_rom.bytes();
        const auto loaded = m_session.Load(m_rom.path());
        // The message is evaluated only when the check fails, so error() is never asked of a
        // result that holds a value.
        EXPECT_TRUE(loaded.has_value()) << shown(loaded.error());
    }

    // Only builds a path in the image's folder; nothing is created there.
    [[nodiscard]] fs::path next(std::string_view name) const { return m_rom.dir() / name; }

    // Another program's Apply of "Theirs" into rows 20 and 21 of an image that held m_before,
    // killed after writing row 20: its journal stands beside path, and row 20 holds its new
    // bytes there.
    void cutOffWriteInto(const fs::path &path) const {
        const auto owned = [](std::size_t row) {
            return static_cast<std::size_t>(OwnedLastIndex(row)) + 1;
        };
        const auto at = [this](std::size_t row) {
            return m_before.begin() + FieldTable.at(row).firstPosition - 1;
        };
        // The journal describes the image as it was before the write: its size, the boot id the
        // system reports now, and below, for each row, the old bytes beside the new.
        Journal journal{static_cast<std::int64_t>(m_before.size()),
                        SystemFileAccess().bootId(),
                        std::int64_t{1} << 30U,
                        {}};
        // 0-based, so these are rows 20 and 21 of the comment above. Old and new bytes of an entry
        // have the same length, the row's owned count.
        for (const std::size_t row : {19U, 20U})
            journal.entries.push_back({FieldTable.at(row).firstPosition,
                                       Bytes(at(row), at(row) + static_cast<long>(owned(row))),
                                       encoded("Theirs", owned(row))});
        Bytes image = m_before;
        // Only the first entry reaches the image. Row 21 is in the journal but still holds its old
        // bytes, which is the state of a write stopped between the two.
        std::ranges::copy(journal.entries[0].newBytes,
                          image.begin() + FieldTable.at(19).firstPosition - 1);
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the journal appears. An existing file is overwritten in place and stays the
        // same file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        const Bytes journalBytes = EncodeJournal(journal);
        std::ofstream(JournalPath(path.string()), std::ios::binary)
            .write(reinterpret_cast<const char *>(journalBytes.data()),
                   static_cast<std::streamsize>(journalBytes.size()));
    }

    // The 100 bytes past the last field belong to no row, so a save that stops at the end of the
    // fields shows up as a difference.
    SyntheticRom m_rom{FullRomSize + 100};
    Bytes m_before;
    // Declaration order matters here: the control is built from this seam and the session from the
    // control, so each must exist before the next.
    ForwardingFileAccess m_files;
    ASCIIControl m_control{m_files};
    EditSession m_session{m_control};
};

// The map holds at most one text a row, so its size is also the number of rows that SaveAs must
// report as written. An empty map stands for a plain copy.
struct EditsCase {
    std::string name;
    std::map<std::size_t, std::string> texts; // by row
    bool targetExists;
};

// Found by argument-dependent lookup, so it must stay in the namespace of the case type; without
// it the framework would print the raw bytes of the case.
void PrintTo(const EditsCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

// SaveAsTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SaveAsEdits : public SaveAsTest, public ::testing::WithParamInterface<EditsCase> {};

// Edits go into the session and into expected side by side, so the target is compared with bytes
// worked out apart from SaveAs. A following Apply then shows which file the session holds on to.
TEST_P(SaveAsEdits, WritesThemIntoTheNewFileWhichBecomesTheOpenImage) {
    const fs::path target = next("translated.sfc");
    if (GetParam().targetExists) {
        std::ofstream(target) << "an older file, shorter than an image";
        // Set outright, so that the result does not depend on the umask. A new file usually also
        // lets others read, so a mode that was not carried over is noticed.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    }
    Bytes expected = m_before;
    for (const auto &[row, text] : GetParam().texts) {
        m_session.SetText(row, text);
        expected = withRow(expected, row, text);
    }

    const auto saved = m_session.SaveAs(target.string(), IfChanged::Refuse);

    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(m_rom.bytes(), m_before) << "the open image was written";
    EXPECT_EQ(bytesOf(target), expected);
    EXPECT_EQ(m_session.imagePath(), target.string());
    EXPECT_TRUE(m_session.unwrittenRows().none());
    EXPECT_EQ(saved->written.count(), GetParam().texts.size());
    if (GetParam().targetExists) {
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    // The exact set of names also rules out a journal or a temporary file left in the folder.
    EXPECT_EQ(namesUnder(m_rom.dir()), (std::set<std::string>{"game.smc", "translated.sfc"}));

    // From now on Apply writes into the new file, which it knows: no change by someone else.
    m_session.SetText(0, "Later");
    ASSERT_TRUE(m_session.Apply(IfChanged::Refuse).has_value());
    // The row goes on top of the rows saved before, so this also shows that Apply kept them; the
    // first image must again stay untouched.
    EXPECT_EQ(bytesOf(target), withRow(expected, 0, "Later"));
    EXPECT_EQ(m_rom.bytes(), m_before);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SaveAsEdits,
    ::testing::Values(EditsCase{"NoneACopy", {}, false},
                      EditsCase{"OneRow", {{13, "Translated"}}, false},
                      EditsCase{"EveryRow",
                                [] {
                                    std::map<std::size_t, std::string> texts;
                                    // Each text differs from the letter its row starts with: row 0
                                    // goes from "A" to "Z0", and row 25, whose letter is already
                                    // "Z", to "Z25". No row can pass for written when it was left
                                    // alone.
                                    for (std::size_t row = 0; row < FieldCount; ++row)
                                        texts[row] = "Z" + std::to_string(row);
                                    return texts;
                                }(),
                                false},
                      EditsCase{"OverAnOlderFileKeepingItsMode", {{2, "Third"}}, true}),
    [](const auto &testCase) { return testCase.param.name; });

// make is a function because the folder exists only once the fixture is built, long after these
// cases are listed.
struct RefusalCase {
    std::string name;
    // Makes the target in the image's folder; gives its path.
    std::function<fs::path(const SyntheticRom &rom)> make;
    FileError::Kind kind;
};

void PrintTo(const RefusalCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class SaveAsRefusal : public SaveAsTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each target is one SaveAs must turn down before it creates anything, with the edit still waiting
// in the session.
TEST_P(SaveAsRefusal, MakesNothingAndKeepsTheSession) {
    const fs::path target = GetParam().make(m_rom);
    // Listed after make has run, so the link, folder or fifo it made is part of the set that must
    // come back unchanged.
    const std::set<std::string> names = namesUnder(m_rom.dir());
    m_session.SetText(13, "Translated");

    const auto saved = m_session.SaveAs(target.string(), IfChanged::Refuse);

    ASSERT_FALSE(saved.has_value());
    const auto *error = std::get_if<FileError>(&saved.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, GetParam().kind);
    // The error names the path as it was given: for the symbolic link that is link.smc, not the
    // game.smc it leads to.
    EXPECT_EQ(error->path, target.string());
    EXPECT_EQ(m_rom.bytes(), m_before);
    EXPECT_EQ(namesUnder(m_rom.dir()), names);
    EXPECT_EQ(m_session.imagePath(), m_rom.path());
    EXPECT_EQ(m_session.unwrittenRows(), RowSet().set(13));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveAsRefusal,
    ::testing::Values(RefusalCase{"TheOpenImage",
                                  [](const SyntheticRom &rom) { return fs::path(rom.path()); },
                                  FileError::Kind::SameFileAsInput},
                      RefusalCase{"TheOpenImageThroughALink",
                                  [](const SyntheticRom &rom) {
                                      // A relative link target is resolved from the link's own
                                      // folder, so the bare name reaches the image.
                                      fs::create_symlink("game.smc", rom.dir() / "link.smc");
                                      return rom.dir() / "link.smc";
                                  },
                                  FileError::Kind::SameFileAsInput},
                      RefusalCase{"TheOpenImageUnderAnotherName",
                                  [](const SyntheticRom &rom) {
                                      // A hard link has a path of its own that resolves to itself,
                                      // so comparing paths cannot reveal it; only the identity of
                                      // the file can.
                                      fs::create_hard_link(rom.path(), rom.dir() / "other.smc");
                                      return rom.dir() / "other.smc";
                                  },
                                  FileError::Kind::SameFileAsInput},
                      RefusalCase{"AFolder",
                                  [](const SyntheticRom &rom) {
                                      fs::create_directory(rom.dir() / "folder.smc");
                                      return rom.dir() / "folder.smc";
                                  },
                                  FileError::Kind::IsDirectory},
                      RefusalCase{"AFifo",
                                  [](const SyntheticRom &rom) {
                                      fs::path fifo = rom.dir() / "fifo.smc";
                                      // A plain open of a fifo waits for its other end, so a
                                      // target opened before its type is known could hang here.
                                      // EXPECT is used because the ASSERT macros need a function
                                      // that returns void.
                                      EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                                      return fifo;
                                  },
                                  FileError::Kind::NotRegularFile}),
    [](const auto &testCase) { return testCase.param.name; });

TEST_F(SaveAsTest, AnImageChangedOnDiskIsAskedAboutAndWrittenOnlyWhenToldTo) {
    const fs::path target = next("translated.sfc");
    // Written after the fixture's Load, so the disk now differs from what the session read, in row
    // 20 alone.
    m_rom.putField(20, "Other");
    const Bytes changed = m_rom.bytes();
    m_session.SetText(13, "Translated");

    const auto refused = m_session.SaveAs(target.string(), IfChanged::Refuse);
    ASSERT_FALSE(refused.has_value());
    const auto *onDisk = std::get_if<ChangedOnDisk>(&refused.error());
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(onDisk->rows, RowSet().set(20));
    // putField writes into the existing file, so the rows differ but the file is still the one
    // that was loaded.
    EXPECT_FALSE(onDisk->replaced);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(m_session.imagePath(), m_rom.path());

    const auto anyway = m_session.SaveAs(target.string(), IfChanged::WriteAnyway);
    ASSERT_TRUE(anyway.has_value());
    // The base is the changed image: the other program's row 20 goes into the copy along with the
    // session's row 13, and is not turned back to its loaded letter.
    EXPECT_EQ(bytesOf(target), withRow(changed, 13, "Translated"));
    EXPECT_EQ(m_rom.bytes(), changed);
    // The session now shows the other program's text, an underscore for each place left empty.
    // "Other" and 15 underscores make 20 characters, cut to the row's limit; a limit of 8 would
    // give "Other___".
    EXPECT_EQ(
        m_session.savedText(20),
        ("Other" + std::string(15, '_')).substr(0, static_cast<std::size_t>(BoxTable[20].limit)));
}

TEST_F(SaveAsTest, AnEarlierWriteCutOffIsPutBackFirst) {
    cutOffWriteInto(m_rom.path());
    m_session.SetText(13, "Translated");

    const fs::path target = next("translated.sfc");
    // Refuse does not stop this save although row 19 differs on disk: once the journal is undone,
    // the image is again what the session loaded.
    const auto saved = m_session.SaveAs(target.string(), IfChanged::Refuse);

    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->restored, RowSet().set(19)); // row 21 was not written yet
    EXPECT_EQ(m_rom.bytes(), m_before);
    EXPECT_FALSE(fs::exists(JournalPath(m_rom.path())));
    EXPECT_EQ(bytesOf(target), withRow(m_before, 13, "Translated"));
}

// The journal of a write cut off in the file Save As replaces is settled with that file, so
// that it is never found beside the new file and taken for the new file's own.
TEST_F(SaveAsTest, AnEarlierWriteCutOffInTheReplacedFileGoesWithIt) {
    const fs::path target = next("translated.sfc");
    cutOffWriteInto(target);
    // The same row the leftover journal covers, so old bytes put back from that journal would
    // overwrite "Saved" and be seen below.
    m_session.SetText(19, "Saved");

    const auto saved = m_session.SaveAs(target.string(), IfChanged::Refuse);

    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->restored.any()); // the open image had nothing to put back
    EXPECT_FALSE(fs::exists(JournalPath(target.string())));
    const Bytes written = withRow(m_before, 19, "Saved");
    EXPECT_EQ(bytesOf(target), written);
    EXPECT_EQ(m_rom.bytes(), m_before);
    ASCIIControl control;
    // A second session knows nothing of the save and judges the file by what is on disk, as a
    // later start of the program would. Its Load must find nothing to restore and leave the bytes
    // alone.
    EditSession again(control);
    const auto loaded = again.Load(target.string());
    ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
    EXPECT_FALSE(loaded->restored.any());
    EXPECT_EQ(bytesOf(target), written);
}

// The fixture only lends its folder; the session asked is one that never loaded. The failure comes
// as a FieldError, not a FileError, and no file is made.
TEST_F(SaveAsTest, WithNoImageOpenSaysSo) {
    ASCIIControl control;
    EditSession empty(control);
    const auto saved = empty.SaveAs(next("new.sfc").string(), IfChanged::Refuse);
    ASSERT_FALSE(saved.has_value());
    const auto *error = std::get_if<FieldError>(&saved.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, FieldFailure::NoImageOpen);
    EXPECT_FALSE(fs::exists(next("new.sfc")));
}

// Where a fault loop's target stands.
enum class Target { Absent, Existing };

// Does not use SaveAsTest, because the loop needs a new image and session for each round, not one
// for the whole test.
class SaveAsFaults : public ::testing::TestWithParam<Target> {};

TEST_P(SaveAsFaults, LeaveTheOldTargetOrTheWholeNewOneAndTheOpenImageAsItWas) {
    const Bytes old{'o', 'l', 'd'};
    // The body runs once for each fault the loop tries, and the calls that were struck come back
    // as a set. Every round makes its own folder, so nothing carries over from the round before.
    const auto struck = romtext::testing::faultLoop(
        [&](FaultyFileAccess &faulty, FileCall call, const FaultShape &shape) {
            const SyntheticRom rom(FullRomSize + 100);
            const fs::path target = rom.dir() / "new.sfc";
            if (GetParam() == Target::Existing)
                std::ofstream(target, std::ios::binary)
                    .write(reinterpret_cast<const char *>(old.data()),
                           static_cast<std::streamsize>(old.size()));
            const Bytes before = rom.bytes();
            // Holds new.sfc already when the target exists, so a failed save must leave exactly
            // these names in both variants.
            const std::set<std::string> names = namesUnder(rom.dir());
            ForwardingFileAccess files;
            ASCIIControl control(files);
            EditSession session(control);
            ASSERT_TRUE(session.Load(rom.path()).has_value());
            session.SetText(13, "Translated");
            session.SetText(30, "Thirty one");
            // Switched over only after Load and the edits, so the faults strike SaveAs alone.
            files.forwardTo(faulty);

            const auto saved = session.SaveAs(target.string(), IfChanged::Refuse);

            EXPECT_EQ(rom.bytes(), before) << "the open image was written";
            const Bytes whole = withRow(withRow(before, 13, "Translated"), 30, "Thirty one");
            const auto *error = saved ? nullptr : std::get_if<FileError>(&saved.error());
            // An error does not always mean the old target: the save can fail when the new file
            // already stands under its name, and left tells so. Then the target must be whole,
            // just as after a success.
            const bool inPlace =
                saved || (error != nullptr && error->left == FileError::Left::NewFileInPlace);
            std::set<std::string> expectedNames = names;
            // Changes nothing when the target existed before, since a set holds a name once.
            expectedNames.insert("new.sfc");
            if (inPlace) {
                EXPECT_EQ(bytesOf(target), whole);
                EXPECT_EQ(namesUnder(rom.dir()), expectedNames) << "a temporary file left behind";
            } else {
                if (GetParam() == Target::Existing) {
                    EXPECT_EQ(bytesOf(target), old);
                } else {
                    EXPECT_FALSE(fs::exists(target));
                }
                EXPECT_EQ(namesUnder(rom.dir()), names) << "a temporary file left behind";
            }
            if (saved) {
                EXPECT_EQ(session.imagePath(), target.string());
                EXPECT_TRUE(session.unwrittenRows().none());
                // A close of a descriptor that only read, a look for a journal beside the image
                // (which then looks again and finds none), a copy in the kernel (which the plain
                // reads and writes then make) and a clash of names tried again lose nothing.
                if (faulty.failedHard()) {
                    // Success after a hard failure of some other call, a Pwrite or a Rename for
                    // instance, would mean that the error was swallowed.
                    EXPECT_TRUE(call == FileCall::Close || call == FileCall::Lstat ||
                                call == FileCall::CopyFileRange ||
                                shape.effects == std::vector<int>{EEXIST});
                }
                return;
            }
            // From here on the save has failed. It may do so only because of the injected fault,
            // and the session keeps the old image and both edits, even when the new file is
            // already in place.
            EXPECT_TRUE(faulty.struck());
            EXPECT_EQ(session.imagePath(), rom.path());
            EXPECT_EQ(session.unwrittenRows(), RowSet().set(13).set(30));
        });
    std::set<FileCall> steps{FileCall::Open,      FileCall::Fstat,         FileCall::Flock,
                             FileCall::Pread,     FileCall::Stat,          FileCall::Lstat,
                             FileCall::Close,     FileCall::CopyFileRange, FileCall::Pwrite,
                             FileCall::Fdatasync, FileCall::Rename,        FileCall::Fsync};
    if (GetParam() == Target::Existing)
        steps.insert(FileCall::Fchmod);
    // Equality works both ways: a call SaveAs no longer makes and one it newly makes both fail
    // here, so a change to its steps has to be entered in this list. Fchmod belongs to it only
    // where an older file's mode is carried over.
    EXPECT_EQ(struck, steps);
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveAsFaults, ::testing::Values(Target::Absent, Target::Existing),
                         [](const auto &testCase) {
                             return testCase.param == Target::Absent ? "Absent" : "Existing";
                         });

} // namespace

// Apply over an image that changed on disk after Load: moved over, copied over, a field written by
// another program, only touched, gone and put back; what Apply knows after its own writes, shared
// bytes included; and a flush that fails.

#include "faulty_file_access.h"
#include "romtext/tests/command_fixture.h"
#include "romtext/tests/forwarding_file_access.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

namespace romtext {

void PrintTo(IfChanged ifChanged, std::ostream *out) {
    *out << (ifChanged == IfChanged::Refuse ? "Refuse" : "WriteAnyway");
}

} // namespace romtext

namespace {

using namespace romtext;
using romtext::testing::changeOf;
using romtext::testing::CommandFixture;
using romtext::testing::encoded;
using romtext::testing::failureOf;
using romtext::testing::Fault;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The rows every test here edits: one that owns the byte it shares with the row before, and one
// on its own.
constexpr std::array<std::size_t, 2> EditedRows{2, 13};

class ChangedImage : public CommandFixture {
protected:
    void editTheRows() {
        for (const std::size_t row : EditedRows)
            edit(row, "Edit " + std::to_string(row + 1));
    }
};

// Moves another image of the same size, every row holding a digit, to the image's path.
void moveAnotherImageOver(const SyntheticRom &rom) {
    const SyntheticRom other(rom.bytes().size());
    for (std::size_t row = 0; row < FieldCount; ++row)
        other.putField(row, "9");
    fs::rename(other.path(), rom.path());
}

// What another program does to the image between Load and Apply, and what Apply must then find.
struct ChangeCase {
    std::string name;
    std::function<void(const SyntheticRom &)> change;
    bool replaced;
    RowSet rows;
};

// Names the case in test output.
void PrintTo(const ChangeCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

constexpr std::size_t ChangedRow = 20;

RowSet everyRow() {
    return RowSet().set();
}

std::vector<ChangeCase> changeCases() {
    return {
        {"AnotherImageMovedOverIt", moveAnotherImageOver, true, everyRow()},
        {"ACopyWithTheSameBytesMovedOverIt",
         [](const SyntheticRom &rom) {
             const fs::path copy = rom.dir() / "copy.smc";
             fs::copy_file(rom.path(), copy);
             fs::rename(copy, rom.path());
         },
         true, RowSet()},
        {"OneFieldWrittenByAnotherProgram",
         [](const SyntheticRom &rom) { rom.putField(ChangedRow, "Theirs"); }, false,
         RowSet().set(ChangedRow)},
        {"AByteOutsideEveryFieldWritten",
         [](const SyntheticRom &rom) {
             rom.put(static_cast<std::size_t>(FieldTable.front().firstPosition) - 1, {0x71});
         },
         false, RowSet()},
        {"OnlyTouched",
         [](const SyntheticRom &rom) {
             const std::array<timespec, 2> times{{{1, 0}, {2, 0}}};
             ASSERT_EQ(::utimensat(AT_FDCWD, rom.path().c_str(), times.data(), 0), 0);
         },
         false, RowSet()},
    };
}

class ChangedImageCase : public ChangedImage,
                         public ::testing::WithParamInterface<std::tuple<ChangeCase, IfChanged>> {};

TEST_P(ChangedImageCase, IsRefusedWholeOrWrittenAnywayAsAsked) {
    const auto &[testCase, ifChanged] = GetParam();
    testCase.change(m_rom);
    const Bytes changed = m_rom.bytes();
    editTheRows();

    const auto result = write(ifChanged);
    if (ifChanged == IfChanged::Refuse && (testCase.replaced || testCase.rows.any())) {
        const ChangedOnDisk &change = changeOf(result);
        EXPECT_EQ(change.file, m_rom.path());
        EXPECT_EQ(change.replaced, testCase.replaced);
        EXPECT_EQ(change.rows, testCase.rows);
        EXPECT_EQ(m_rom.bytes(), changed);
        // The knowledge is still the load's, so the change stands until a reload.
        EXPECT_FALSE(write().has_value());
        EXPECT_EQ(m_rom.bytes(), changed);
        return;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(m_rom.bytes(), withEdits(changed));
    EXPECT_EQ(result->written, m_edited);
    // A row another program changed and this one did not write is reported as the file holds it.
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (m_edited[row] || !testCase.rows[row])
            continue;
        const auto reported = std::ranges::find(result->changed, row, &RowText::row);
        ASSERT_NE(reported, result->changed.end()) << "row " << row + 1;
        EXPECT_EQ(reported->text, m_control.ReadField(FieldTable.at(row).firstPosition,
                                                      FieldTable.at(row).lastIndex));
    }
    // The next Apply checks against what this one wrote and found.
    edit(13, "Once more");
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_rom.bytes(), withEdits(changed));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedImageCase,
    ::testing::Combine(::testing::ValuesIn(changeCases()),
                       ::testing::Values(IfChanged::Refuse, IfChanged::WriteAnyway)),
    [](const auto &testCase) {
        return std::get<0>(testCase.param).name +
               (std::get<1>(testCase.param) == IfChanged::Refuse ? "_Refused" : "_WrittenAnyway");
    });

TEST_F(ChangedImage, LoadKnowsTheFileAndEveryRowsBytesTheTextsDrop) {
    const Bytes row14{0xEE, 0x71, 0x00, 0xFD};
    m_rom.put(static_cast<std::size_t>(FieldTable[13].firstPosition), row14);
    load();
    struct stat status {};
    ASSERT_EQ(::stat(m_rom.path().c_str(), &status), 0);
    EXPECT_EQ(m_knowledge.identity, (FileIdentity{status.st_dev, status.st_ino}));
    const Bytes image = m_rom.bytes();
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const auto first = image.begin() + FieldTable.at(row).firstPosition - 1;
        EXPECT_EQ(m_knowledge.rowBytes.at(row),
                  Bytes(first, first + FieldTable.at(row).byteCount()))
            << "row " << row + 1;
    }
}

TEST_F(ChangedImage, AWriteOverASharedByteIsWhatTheNextApplyChecksTheNeighbourAgainst) {
    // Row 3 owns the last byte of row 2's field.
    edit(2, "Zed");
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_knowledge.rowBytes.at(1).back(), encoded("Z", 1).front());
    m_edited.reset();
    edit(1, "Two");
    ASSERT_TRUE(write().has_value());
}

TEST_F(ChangedImage, NothingEditedWritesNothingAndAsksNothing) {
    m_rom.putField(ChangedRow, "Theirs");
    const Bytes changed = m_rom.bytes();
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_rom.bytes(), changed);
}

// An image gone at Apply, then put back at its path as a new file.
struct PutBackCase {
    std::string name;
    bool sameBytes; // a copy of the image as loaded, or another image
};

void PrintTo(const PutBackCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class ChangedImagePutBack : public ChangedImage,
                            public ::testing::WithParamInterface<PutBackCase> {};

TEST_P(ChangedImagePutBack, IsAnotherFileUntilWrittenAnyway) {
    const Bytes loaded = m_rom.bytes();
    const auto identity = m_knowledge.identity;
    editTheRows();
    // Even a copy of the image as it was loaded is another file, whose writing the user decides.
    // It is made while the image still stands, so that it cannot reuse the image's file number.
    const SyntheticRom putBackFile(loaded.size());
    if (GetParam().sameBytes) {
        putBackFile.put(1, loaded);
    } else {
        for (std::size_t row = 0; row < FieldCount; ++row)
            putBackFile.putField(row, "9");
    }
    fs::remove(m_rom.path());
    const auto gone = write();
    EXPECT_EQ(failureOf(gone).error.kind, FieldFailure::CannotOpen);
    EXPECT_EQ(failureOf(gone).error.systemError, ENOENT);
    EXPECT_EQ(m_knowledge.identity, identity);

    fs::rename(putBackFile.path(), m_rom.path());
    const Bytes putBack = m_rom.bytes();
    const auto refused = write();
    const ChangedOnDisk &change = changeOf(refused);
    EXPECT_TRUE(change.replaced);
    EXPECT_EQ(change.rows, GetParam().sameBytes ? RowSet() : everyRow());
    EXPECT_EQ(m_rom.bytes(), putBack);

    ASSERT_TRUE(write(IfChanged::WriteAnyway).has_value());
    EXPECT_EQ(m_rom.bytes(), withEdits(putBack));
}

INSTANTIATE_TEST_SUITE_P(Files, ChangedImagePutBack,
                         ::testing::Values(PutBackCase{"ACopyAsLoaded", true},
                                           PutBackCase{"AnotherImage", false}),
                         [](const auto &testCase) { return testCase.param.name; });

// A flush that fails as a failing disk (EIO) or a full network file system (ENOSPC) fails it.
class FailingFlush : public ChangedImage, public ::testing::WithParamInterface<int> {};

TEST_P(FailingFlush, IsAFailedSaveAndTheNextApplyWritesTheEditsAgain) {
    const Bytes loaded = m_rom.bytes();
    editTheRows();
    // The journal's flush comes first; the second is the image's.
    FaultyFileAccess files(SystemFileAccess(), Fault{FileCall::Fdatasync, 2, {GetParam()}, false});
    ASCIIControl control(files);
    control.setRomPath(m_rom.path());
    const auto flushed =
        WriteEditedFields(control, m_pointers, m_edited, m_knowledge, IfChanged::Refuse);
    const WriteFailure &failure = failureOf(flushed);
    EXPECT_EQ(failure.error.file, m_rom.path());
    EXPECT_EQ(failure.error.row, std::nullopt);
    EXPECT_EQ(failure.error.kind, FieldFailure::CannotFlush);
    EXPECT_EQ(failure.error.systemError, GetParam());
    // Every field written went back as it was, and flushed again.
    EXPECT_FALSE(failure.journalKept);
    EXPECT_EQ(m_rom.bytes(), loaded);

    // A caller keeps every row edited; the next Apply writes them all, taking nothing for a
    // change by someone else.
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_rom.bytes(), withEdits(loaded));
}

INSTANTIATE_TEST_SUITE_P(Errors, FailingFlush, ::testing::Values(EIO, ENOSPC),
                         [](const auto &testCase) {
                             return testCase.param == EIO ? std::string("IoError")
                                                          : std::string("NoSpace");
                         });

// Another file moved over the image while a command runs, after the command has taken hold of the
// image and before one of its rows opens the path: the row must not reach that file.
class MovedOverDuringACommand final : public romtext::testing::ForwardingFileAccess {
public:
    MovedOverDuringACommand(std::string image, std::string other, int atOpen)
        : m_image(std::move(image))
        , m_other(std::move(other))
        , m_atOpen(atOpen) {}

    int open(const char *path, int flags, mode_t mode) override {
        if (++m_opens == m_atOpen)
            fs::rename(m_other, m_image);
        return ForwardingFileAccess::open(path, flags, mode);
    }

private:
    std::string m_image;
    std::string m_other;
    int m_atOpen;
    int m_opens = 0;
};

struct MoveCase {
    std::string name;
    int atOpen; // the open before which the other file is moved over: 1 is the command's own
};

void PrintTo(const MoveCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class ChangedImageMeanwhile : public ChangedImage, public ::testing::WithParamInterface<MoveCase> {
protected:
    // Another image, every row holding a digit, ready to be moved over the image: its path and
    // bytes.
    [[nodiscard]] std::pair<std::string, Bytes> anotherImage() const {
        const fs::path other = m_rom.dir() / "other.smc";
        Bytes bytes = m_rom.bytes();
        for (std::size_t row = 0; row < FieldCount; ++row) {
            const Bytes nine = encoded("9", static_cast<std::size_t>(FieldTable[row].byteCount()));
            std::ranges::copy(nine, bytes.begin() + FieldTable[row].firstPosition - 1);
        }
        std::ofstream(other, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return {other.string(), bytes};
    }
};

TEST_P(ChangedImageMeanwhile, ApplyWritesIntoNoFileButTheOneItHolds) {
    editTheRows();
    const auto [other, otherBytes] = anotherImage();
    MovedOverDuringACommand files(m_rom.path(), other, GetParam().atOpen);
    ASCIIControl control(files);
    control.setRomPath(m_rom.path());

    const auto written =
        WriteEditedFields(control, m_pointers, m_edited, m_knowledge, IfChanged::Refuse);
    // Moved over before the command took hold, the file is another one; moved over after, the
    // first row the command opens it for refuses it.
    if (GetParam().atOpen == 1) {
        EXPECT_TRUE(changeOf(written).replaced);
    } else {
        const WriteFailure &failure = failureOf(written);
        EXPECT_EQ(failure.error.kind, FieldFailure::ReplacedMeanwhile) << shown(failure.error);
        EXPECT_FALSE(failure.journalKept);
    }
    EXPECT_EQ(m_rom.bytes(), otherBytes);
    // The next Apply knows the file at the path is not the one loaded.
    EXPECT_TRUE(changeOf(write()).replaced);
}

TEST_P(ChangedImageMeanwhile, LoadGivesNoTextsOfTwoFiles) {
    const std::string other = anotherImage().first;
    MovedOverDuringACommand files(m_rom.path(), other, GetParam().atOpen);
    ASCIIControl control(files);
    control.setRomPath(m_rom.path());
    const auto loaded = ReadAllFields(control);
    if (GetParam().atOpen == 1) {
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->texts.front().front(), '9');
        return;
    }
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, FieldFailure::ReplacedMeanwhile);
}

INSTANTIATE_TEST_SUITE_P(Moments, ChangedImageMeanwhile,
                         ::testing::Values(MoveCase{"BeforeTheCommand", 1},
                                           MoveCase{"BeforeTheFirstRow", 2},
                                           MoveCase{"BeforeALaterRow", 3}),
                         [](const auto &testCase) { return testCase.param.name; });

} // namespace

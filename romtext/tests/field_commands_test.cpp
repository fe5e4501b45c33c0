/*
 * Checks reading all the fields from a test image and writing edited ones back to it. Most tests
 * edit some rows, call write(), and then compare the file's bytes, reread the fields or inspect
 * the reported error. Rows count from 0 in the code but from 1 in test names and comments, and
 * file positions count from 1. Neighbouring rows can overlap; the later row then owns the shared
 * bytes, which the two parameterized suites test from both sides.
 */
#include "romtext/tests/command_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace romtext;
using romtext::testing::CommandFixture;
using romtext::testing::failureOf;
using Bytes = std::vector<std::uint8_t>;

class FieldCommands : public CommandFixture {
protected:
    // How a row's text begins in the untouched image; the rereads compare against it.
    static std::string originalText(std::size_t row) { return romtext::testing::rowLetter(row); }
};

TEST_F(FieldCommands, ReadAllFieldsGivesEveryRowInOrder) {
    const auto loaded = ReadAllFields(m_control);
    ASSERT_TRUE(loaded.has_value());
    for (std::size_t row = 0; row < FieldCount; ++row) {
        EXPECT_TRUE(loaded->texts.at(row).starts_with(originalText(row) + "_"))
            << loaded->texts.at(row);
    }
}

TEST_F(FieldCommands, ReadAllFieldsFailsWholeOnAShortFile) {
    // Cuts off just the last byte of the row at index 30. The rows after it are cut too, but the
    // error must name the first row that cannot be read, and no partial list comes back.
    std::filesystem::resize_file(m_rom.path(), FieldTable[30].lastPosition() - 1);
    const auto texts = ReadAllFields(m_control);
    ASSERT_FALSE(texts.has_value());
    EXPECT_EQ(texts.error().firstPosition, FieldTable[30].firstPosition);
    EXPECT_EQ(texts.error().row, 30U);
}

TEST_F(FieldCommands, NothingEditedWritesNothing) {
    const Bytes before = m_rom.bytes();
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_rom.bytes(), before);
}

// Even without edits write() has to open the image. The error carries no row, since it concerns
// the file and not a field, and the failed open must not have created the file.
TEST_F(FieldCommands, NothingEditedStillReportsAMissingImage) {
    std::filesystem::remove(m_rom.path());
    const auto written = write();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(failureOf(written).error.kind, FieldFailure::CannotOpen);
    EXPECT_EQ(failureOf(written).error.systemError, ENOENT);
    EXPECT_EQ(failureOf(written).error.row, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(m_rom.path()));
}

// The range is inclusive, counts from 1 and covers only the bytes the row owns, not those it
// shares with the row after it.
struct EditCase {
    std::string name;
    std::size_t row;           // 0-based
    std::int32_t firstChanged; // the positions the edit may change
    std::int32_t lastChanged;
};

// Names the case in test output.
void PrintTo(const EditCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class FieldCommandsEdit : public FieldCommands, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldCommandsEdit, ChangesOnlyTheBytesTheRowOwns) {
    const Bytes before = m_rom.bytes();
    // The widest range in these cases is 14 bytes, so 40 letters overfill each row: the whole
    // range must be filled and the rest of the text dropped.
    edit(GetParam().row, std::string(40, 'Z'));
    ASSERT_TRUE(write().has_value());
    const Bytes after = m_rom.bytes();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Index 311924 in the vector is position 311925.
        const auto position = static_cast<std::int32_t>(i + 1);
        const bool mayChange =
            position >= GetParam().firstChanged && position <= GetParam().lastChanged;
        if (mayChange) {
            EXPECT_EQ(after[i], 0x8A) << "position " << position;
        } else {
            // Stops at the first stray byte; an EXPECT could report a failure for each byte of the
            // image.
            ASSERT_EQ(after[i], before[i]) << "position " << position;
        }
    }
    // Every other field still reads as it did.
    const auto loaded = ReadAllFields(m_control);
    ASSERT_TRUE(loaded.has_value());
    // Only the start of each text is compared, because the end may rightly change: writing the row
    // at index 2 also changes the last byte that the row at index 1 reads.
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (row != GetParam().row) {
            EXPECT_TRUE(loaded->texts.at(row).starts_with(originalText(row))) << "row " << row + 1;
        }
    }
}

// The row at index 1 reads 12 bytes, 311925 to 311936, but may change only the first 11. Position
// 311936 opens the range of the next case.
INSTANTIATE_TEST_SUITE_P(Rows, FieldCommandsEdit,
                         ::testing::Values(EditCase{"Row2SharesItsLastByte", 1, 311925, 311935},
                                           EditCase{"Row3OwnsTheSharedByte", 2, 311936, 311941},
                                           EditCase{"Row9SharesTwo", 8, 311978, 311984},
                                           EditCase{"Row31SharesFive", 30, 312493, 312506},
                                           EditCase{"Row32SharesSixAndTakesFive", 31, 312507,
                                                    312520},
                                           EditCase{"Row35IsTheLast", 34, 312538, 312541}),
                         [](const auto &testCase) { return testCase.param.name; });

TEST_F(FieldCommands, EditsAreWrittenInTableOrder) {
    edit(30, "AAAAAAAAAAAAAA");
    edit(31, "BBBBBBBBBBBBBB");
    edit(32, "CCCCCCCCCCCCC");
    ASSERT_TRUE(write().has_value());
    const auto loaded = ReadAllFields(m_control);
    ASSERT_TRUE(loaded.has_value());
    // This row owns 14 bytes, 312507 to 312520. What it reads beyond them belongs to the row at
    // index 32, so the comparison stops there.
    EXPECT_EQ(loaded->texts.at(31).substr(0, 14), "BBBBBBBBBBBBBB");
    EXPECT_EQ(loaded->texts.at(32), "CCCCCCCCCCCCC");
}

TEST_F(FieldCommands, ReportsTheRowsItWrote) {
    edit(4, "Five");
    edit(20, "Twenty one");
    const auto written = write();
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->written, RowSet().set(4).set(20));
    EXPECT_TRUE(written->changed.empty());
}

TEST_F(FieldCommands, AFileTooShortForALaterEditWritesNothingAndNamesThatRow) {
    // The file ends inside row 33; rows 14 and 33 are edited.
    std::filesystem::resize_file(m_rom.path(), FieldTable[32].firstPosition + 3);
    const Bytes before = m_rom.bytes();
    // This row lies wholly inside the file and could be written by itself. The byte comparison at
    // the end shows that it leaves no trace when a later row fails.
    edit(13, "Changed");
    edit(32, "Gone");
    const auto written = write();
    ASSERT_FALSE(written.has_value());
    const FieldError &error = failureOf(written).error;
    EXPECT_EQ(error.row, 32U);
    EXPECT_EQ(error.firstPosition, FieldTable[32].firstPosition);
    EXPECT_EQ(error.kind, FieldFailure::TooShort) << shown(error);
    EXPECT_EQ(error.fileSize, FieldTable[32].firstPosition + 3);
    // The position reported is the last byte the row owns, which lies past the end of the
    // shortened file.
    EXPECT_EQ(error.position, FieldTable[32].firstPosition + OwnedLastIndex(32));
    EXPECT_FALSE(failureOf(written).journalKept);
    EXPECT_EQ(m_rom.bytes(), before);
}

// An empty path has its own kind of failure, distinct from the CannotOpen given for a path whose
// file is missing.
TEST_F(FieldCommands, NoRomChosenIsAnError) {
    m_control.setRomPath({});
    edit(5, "Text");
    const auto written = write();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(failureOf(written).error.kind, FieldFailure::NoImageOpen);
}

struct NeighbourCase {
    std::string name;
    Bytes row2;            // the bytes of row 2 (index 1), whose last one row 3 owns
    std::string row3;      // the text row 3 (index 2) is written with
    bool changed;          // whether row 2 then reads differently
    std::string row2After; // and how, when it does
};

// Has to stay in the namespace of NeighbourCase, because GoogleTest finds it by argument-dependent
// lookup and would otherwise print the raw bytes of the struct.
void PrintTo(const NeighbourCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class FieldCommandsNeighbour : public FieldCommands,
                               public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(FieldCommandsNeighbour, AnUneditedRowThatReadsDifferentlyIsReported) {
    m_rom.put(static_cast<std::size_t>(FieldTable[1].firstPosition), GetParam().row2);
    // put() changes the file directly, so load() follows it to take in the new bytes before the
    // edit.
    load();
    edit(2, GetParam().row3);
    const auto written = write();
    ASSERT_TRUE(written.has_value());
    // The neighbour must not count as written, even when its text has changed; it may appear only
    // in changed.
    EXPECT_EQ(written->written, RowSet().set(2));
    if (!GetParam().changed) {
        EXPECT_TRUE(written->changed.empty());
        return;
    }
    // An ASSERT, since front() on an empty vector is undefined.
    ASSERT_EQ(written->changed.size(), 1U);
    EXPECT_EQ(written->changed.front().row, 1U);
    EXPECT_EQ(written->changed.front().text, GetParam().row2After);
}

// Both cases start from the same 12 bytes, the last of which, 0x73, is the first byte of the row
// at index 2. "Zed" replaces it, so the neighbour's text now ends in Z and is reported. "Cat" puts
// the same value back, so the neighbour reads as before and nothing is reported.
INSTANTIATE_TEST_SUITE_P(Cases, FieldCommandsNeighbour,
                         ::testing::Values(NeighbourCase{"ItsTextReachesTheSharedByte",
                                                         {0xFF, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72,
                                                          0x72, 0x72, 0x72, 0x72, 0x73},
                                                         "Zed",
                                                         true,
                                                         "BBBBBBBBBBZ"},
                                           NeighbourCase{"TheSharedByteKeepsItsValue",
                                                         {0xFF, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72,
                                                          0x72, 0x72, 0x72, 0x72, 0x73},
                                                         "Cat",
                                                         false,
                                                         ""}),
                         [](const auto &testCase) { return testCase.param.name; });

} // namespace

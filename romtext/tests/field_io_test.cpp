/*
 * Reads and writes text fields through an ASCIIControl on a scratch ROM file, and checks both what
 * the calls return and which bytes of the file changed. The fixture makes the file and gives its
 * path to the control; a test then puts bytes straight into the file, or compares the image from
 * before a call with the one after it. A field is given by its 1-based first position and the
 * index of its last byte, so 311905 and 13 mean the 14 bytes up to 311918. The fault cases swap
 * the path for an unusable one and expect matching errors from four calls.
 */
#include "romtext/tests/error_output.h"
#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/ascii_control.h"
#include "romtext/field_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <functional>

namespace {

using romtext::Access;
using romtext::ASCIIControl;
using romtext::FieldFailure;
using romtext::FieldTable;
using romtext::StringTextBox;
using romtext::testing::openDescriptorCount;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;

class FieldIo : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees bytes that another one wrote.
    void SetUp() override { m_control.setRomPath(m_rom.path()); }

    // The file as the test expects it after writing bytes from a 1-based position.
    [[nodiscard]] Bytes expectedWith(const Bytes &before, std::size_t position,
                                     const Bytes &bytes) const {
        Bytes after = before;
        // Position 311943 is offset 311942 in the image. The bytes must fit between there and the
        // image's end, since nothing here grows the copy.
        std::copy(bytes.begin(), bytes.end(),
                  after.begin() + static_cast<std::ptrdiff_t>(position - 1));
        return after;
    }

    SyntheticRom m_rom;
    ASCIIControl m_control;
};

TEST_F(FieldIo, ReadsExactlyTheFieldsBytes) {
    // Characters on both sides of row 1 would show in the text if the reader strayed by one.
    m_rom.put(311904, {0x71});
    m_rom.putField(0, "ABCDEFGHIJKLMN");
    m_rom.put(311919, {0x72});
    EXPECT_EQ(m_control.ReadField(311905, 13).value(), "ABCDEFGHIJKLMN");
}

// Four bytes give three characters: 0x00 reads as "_", while 0x8B has no character and is left
// out, so the text alone cannot tell which place was dropped.
TEST_F(FieldIo, ReadDropsBytesOutsideTheCode) {
    m_rom.put(312538, {0x71, 0x00, 0x91, 0x8B});
    EXPECT_EQ(m_control.ReadField(312538, 3).value(), "A_a");
}

TEST_F(FieldIo, ReadBytesKeepsTheBytesTheTextDrops) {
    // A marker just before the field, which would show as the first byte if the read began one
    // position early.
    m_rom.put(312537, {0x72});
    m_rom.put(312538, {0x71, 0x00, 0x91, 0x8B});
    EXPECT_EQ(m_control.ReadBytes(312538, 3).value(), (Bytes{0x71, 0x00, 0x91, 0x8B}));
}

struct WriteCase {
    std::string name;
    std::string text;
    Bytes bytes; // what lands in a field of six bytes
};

// Names the case in test output.
void PrintTo(const WriteCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class FieldWrite : public FieldIo, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(FieldWrite, WritesTheTextThenZeros) {
    // The whole image is compared, not only the field, so a write that strays before 311943 or
    // past 311948 fails too.
    const Bytes before = m_rom.bytes();
    StringTextBox box(GetParam().text);
    ASSERT_TRUE(m_control.WriteField(311943, 5, box).has_value());
    EXPECT_EQ(m_rom.bytes(), expectedWith(before, 311943, GetParam().bytes));
}

// Each character takes one place, whatever its length in bytes: the two bytes of "\xC3\xA9" become
// a single 0x00 and "z" lands in the second place. Characters outside the code also become 0x00
// instead of closing the gap, and "ABCDEFGH" is cut after its sixth character.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldWrite,
    ::testing::Values(
        WriteCase{"TwoCharacters", "Ab", {0x71, 0x92, 0x00, 0x00, 0x00, 0x00}},
        WriteCase{"Empty", "", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        WriteCase{"OutsideTheCodeKeepsPlaces", "A!b", {0x71, 0x00, 0x92, 0x00, 0x00, 0x00}},
        WriteCase{"MultiByteCharacter", "\xC3\xA9z", {0x00, 0xAA, 0x00, 0x00, 0x00, 0x00}},
        WriteCase{"Underscore", "_A", {0x00, 0x71, 0x00, 0x00, 0x00, 0x00}},
        WriteCase{"LongerThanTheField", "ABCDEFGH", {0x71, 0x72, 0x73, 0x74, 0x75, 0x76}},
        WriteCase{"EveryKindOfCharacter", "z9 .:?", {0xAA, 0x69, 0x50, 0x5E, 0x6A, 0x6F}}),
    [](const auto &testCase) { return testCase.param.name; });

TEST_F(FieldIo, WriteLeavesTheSelectionAtTheEndOfAShortText) {
    StringTextBox box("Ab");
    ASSERT_TRUE(m_control.WriteField(311943, 5, box).has_value());
    EXPECT_EQ(box.selectedText(), "");
    // An empty selection could stand anywhere. Asking for one character tells the places apart: at
    // the start it would select "A", at the end there is nothing left to select.
    box.setSelectionLength(1);
    EXPECT_EQ(box.selectedText(), "");
}

// Each row is read back before the next one is written, because a later row may overwrite its last
// bytes: row 3 begins on row 2's last byte, 311936.
TEST_F(FieldIo, EveryRowReadsBackWhatWasWritten) {
    for (std::size_t row = 0; row < FieldTable.size(); ++row) {
        const romtext::FieldSpec &fieldSpec = FieldTable[row];
        const std::string text = "Row " + std::to_string(row + 1);
        StringTextBox box(text);
        ASSERT_TRUE(
            m_control.WriteField(fieldSpec.firstPosition, fieldSpec.lastIndex, box).has_value());
        std::string expected = text;
        // The resize both pads and cuts. Row 9 has nine bytes, so "Row 9" becomes "Row 9____"; row
        // 12 has two, so "Row 12" becomes "Ro".
        expected.resize(static_cast<std::size_t>(fieldSpec.byteCount()), '_'); // 0x00 reads as "_"
        EXPECT_EQ(m_control.ReadField(fieldSpec.firstPosition, fieldSpec.lastIndex).value(),
                  expected.substr(0, static_cast<std::size_t>(fieldSpec.byteCount())));
    }
}

TEST_F(FieldIo, SharedBytesTakeTheLaterRowsValues) {
    // Rows 2 and 3 share one byte; rows 31, 32 and 33 share five and six.
    for (const std::size_t row : {1U, 2U, 30U, 31U, 32U}) {
        const auto &fieldSpec = FieldTable[row];
        StringTextBox box(std::string(static_cast<std::size_t>(fieldSpec.byteCount()),
                                      static_cast<char>('A' + row % 26)));
        ASSERT_TRUE(
            m_control.WriteField(fieldSpec.firstPosition, fieldSpec.lastIndex, box).has_value());
    }
    const Bytes image = m_rom.bytes();
    const auto at = [&](std::int32_t position) {
        return image.at(static_cast<std::size_t>(position - 1));
    };
    EXPECT_EQ(at(311936), *ASCIIControl::EncodeChar("C")); // row 3's first byte
    EXPECT_EQ(at(311935), *ASCIIControl::EncodeChar("B")); // row 2's own last byte
    for (std::int32_t position = 312507; position <= 312511; ++position)
        EXPECT_EQ(at(position), *ASCIIControl::EncodeChar("F")); // row 32 over row 31
    for (std::int32_t position = 312521; position <= 312526; ++position)
        EXPECT_EQ(at(position), *ASCIIControl::EncodeChar("G")); // row 33 over row 32
    // Row 31 keeps the byte just before row 32's first position, 312507.
    EXPECT_EQ(at(312506), *ASCIIControl::EncodeChar("E"));
}

// A way of breaking the path the next call uses, and what the error then reports.
struct PathFault {
    std::string name;
    // Besides naming a path, it may change the disk: make a FIFO or a link, or cut the image
    // itself short.
    std::function<std::string(const SyntheticRom &)> makePath;
    FieldFailure kind;
    // The errno value expected, or 0 where the refusal does not come from a failed system call.
    int systemError;
    std::int64_t fileSize; // of a file too short
};

// Names the case in test output.
void PrintTo(const PathFault &testCase, std::ostream *out) {
    *out << testCase.name;
}

class FieldIoFault : public FieldIo, public ::testing::WithParamInterface<PathFault> {};

TEST_P(FieldIoFault, FailsAndChangesNothing) {
    const std::string path = GetParam().makePath(m_rom);
    m_control.setRomPath(path);
    // Taken after makePath has run, so the image that was cut short on purpose is compared with
    // its cut state.
    const Bytes before = m_rom.bytes();
    // This follows links, so for the dangling link it is false, and a file made at the far end of
    // the link would show below.
    const bool existed = std::filesystem::exists(path);
    // Row 14 covers 25 bytes, 312038 to 312062.
    const auto &row = FieldTable[13];

    const auto read = m_control.ReadField(row.firstPosition, row.lastIndex);
    const auto readBytes = m_control.ReadBytes(row.firstPosition, row.lastIndex);
    StringTextBox box("New text");
    const auto written = m_control.WriteField(row.firstPosition, row.lastIndex, box);
    // CheckRom takes the last position itself, where the calls above take the index of the last
    // byte.
    const auto checked = m_control.CheckRom(Access::Write, row.firstPosition, row.lastPosition());

    for (const romtext::FieldError &error :
         {read.error(), readBytes.error(), written.error(), checked.error()}) {
        EXPECT_EQ(error.file, path);
        EXPECT_EQ(error.firstPosition, row.firstPosition);
        EXPECT_EQ(error.kind, GetParam().kind) << shown(error);
        EXPECT_EQ(error.systemError, GetParam().systemError) << shown(error);
        // The error names the last byte the call needed and the size it found: 312062 in a file of
        // 312061 bytes.
        if (error.kind == FieldFailure::TooShort) {
            EXPECT_EQ(error.fileSize, GetParam().fileSize);
            EXPECT_EQ(error.position, row.lastPosition());
        }
    }
    EXPECT_EQ(m_rom.bytes(), before);
    EXPECT_EQ(std::filesystem::exists(path), existed) << "a missing file must not be created";
}

std::string inScratch(const SyntheticRom &rom, const std::string &name) {
    return (rom.dir() / name).string();
}

// The FIFO has no writer, so an open for reading that waited for one would hang the test instead
// of failing it.
INSTANTIATE_TEST_SUITE_P(
    Paths, FieldIoFault,
    ::testing::Values(PathFault{"NoRomChosen", [](const SyntheticRom &) { return std::string(); },
                                FieldFailure::NoImageOpen, 0, 0},
                      PathFault{"MissingFile",
                                [](const SyntheticRom &rom) { return inScratch(rom, "gone.smc"); },
                                FieldFailure::CannotOpen, ENOENT, 0},
                      PathFault{"Fifo",
                                [](const SyntheticRom &rom) {
                                    std::string path = inScratch(rom, "pipe.smc");
                                    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                    return path;
                                },
                                FieldFailure::NotRegularFile, 0, 0},
                      PathFault{"DanglingLink",
                                [](const SyntheticRom &rom) {
                                    std::filesystem::create_symlink(rom.dir() / "nowhere",
                                                                    rom.dir() / "link.smc");
                                    return inScratch(rom, "link.smc");
                                },
                                FieldFailure::CannotOpen, ENOENT, 0},
                      PathFault{"TooShort",
                                [](const SyntheticRom &rom) {
                                    // One byte short is the smallest cut that must be refused: the
                                    // field's first 24 bytes are still there.
                                    std::filesystem::resize_file(rom.path(),
                                                                 FieldTable[13].lastPosition() - 1);
                                    return rom.path();
                                },
                                FieldFailure::TooShort, 0, FieldTable[13].lastPosition() - 1}),
    [](const auto &testCase) { return testCase.param.name; });

// The two accesses fail at different steps. Linux opens a directory for reading, so only a look at
// its type can refuse it, whereas an open for writing already fails with EISDIR.
TEST_F(FieldIo, DirectoryIsRefusedForEitherAccess) {
    std::filesystem::create_directory(m_rom.dir() / "roms");
    m_control.setRomPath((m_rom.dir() / "roms").string());
    const auto read = m_control.ReadField(311905, 13);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, FieldFailure::NotRegularFile);
    StringTextBox box("A");
    const auto written = m_control.WriteField(311905, 13, box);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, FieldFailure::CannotOpen);
    EXPECT_EQ(written.error().systemError, EISDIR);
}

TEST_F(FieldIo, FileEndingWithTheLastFieldIsLongEnough) {
    // Cuts off whatever follows the last field, so its final byte is the file's final byte. The
    // size check at the end shows that the write did not grow the file.
    std::filesystem::resize_file(m_rom.path(), romtext::testing::FullRomSize);
    const auto &last = FieldTable.back();
    StringTextBox box("ABCD");
    ASSERT_TRUE(m_control.WriteField(last.firstPosition, last.lastIndex, box).has_value());
    EXPECT_EQ(m_control.ReadField(last.firstPosition, last.lastIndex).value(), "ABCD");
    EXPECT_EQ(std::filesystem::file_size(m_rom.path()), romtext::testing::FullRomSize);
}

TEST_F(FieldIo, InvalidPositionsAreRefused) {
    const Bytes before = m_rom.bytes();
    StringTextBox box("A");
    // Positions count from 1, so 0 is as invalid as -5. A last index of -1 would mean an empty
    // field, and the largest first position plus 3 does not fit in 32 bits.
    for (const auto &[first, last] : {std::pair<std::int32_t, std::int16_t>{0, 3},
                                      {-5, 3},
                                      {10, -1},
                                      {std::numeric_limits<std::int32_t>::max(), 3}}) {
        EXPECT_FALSE(m_control.ReadField(first, last).has_value());
        EXPECT_FALSE(m_control.WriteField(first, last, box).has_value());
    }
    EXPECT_EQ(m_rom.bytes(), before);
}

// A signal that interrupts an open, as on a slow network file system, is no failure.
class InterruptedOpens final : public romtext::testing::ForwardingFileAccess {
public:
    int open(const char *path, int flags, mode_t mode) override {
        // The first two opens fail with EINTR and the third reaches the real file, so a caller
        // that tried again just once would still fail.
        if (m_interruptions-- > 0) {
            errno = EINTR;
            return -1;
        }
        return ForwardingFileAccess::open(path, flags, mode);
    }

private:
    int m_interruptions = 2;
};

TEST_F(FieldIo, AnInterruptedOpenIsTriedAgain) {
    // Declared before the control that uses it, so it is destroyed after it.
    InterruptedOpens files;
    ASCIIControl control(files);
    control.setRomPath(m_rom.path());
    m_rom.putField(0, "ABC");
    EXPECT_EQ(control.ReadField(311905, 2).value(), "ABC");
}

TEST_F(FieldIo, ManyCallsLeaveNoDescriptorOpen) {
    // Compared with the count at the end rather than with a fixed number, since the test program
    // has descriptors of its own.
    const std::size_t before = openDescriptorCount();
    ASCIIControl missing;
    missing.setRomPath((m_rom.dir() / "gone.smc").string());
    // 200 rounds over 35 rows, with three calls each, make 21,000 calls. A failed open is among
    // them because error paths must release what they hold too.
    for (int round = 0; round < 200; ++round) {
        for (const auto &fieldSpec : FieldTable) {
            StringTextBox box("Text");
            ASSERT_TRUE(
                m_control.ReadField(fieldSpec.firstPosition, fieldSpec.lastIndex).has_value());
            ASSERT_TRUE(m_control.WriteField(fieldSpec.firstPosition, fieldSpec.lastIndex, box)
                            .has_value());
            ASSERT_FALSE(
                missing.ReadField(fieldSpec.firstPosition, fieldSpec.lastIndex).has_value());
        }
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

} // namespace

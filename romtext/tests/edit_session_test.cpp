// One edit session as the window and the tool run it: what counts as edited, which rows an Apply
// writes, what a failed or refused Apply leaves to write, and the texts as the boxes show them.

#include "faulty_file_access.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/box_table.h"
#include "romtext/edit_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

namespace {

using namespace romtext;
using romtext::testing::encoded;
using romtext::testing::rowLetter;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;

// The image with a row's own bytes holding text, as Apply writes it.
Bytes withRow(Bytes image, std::size_t row, const std::string &text) {
    const Bytes field = encoded(text, static_cast<std::size_t>(OwnedLastIndex(row)) + 1);
    std::ranges::copy(field, image.begin() + FieldTable.at(row).firstPosition - 1);
    return image;
}

// The real file system, except that a chosen write of a field fails, and those after it when
// asked.
class FailingWrite final : public romtext::testing::ForwardingFileAccess {
public:
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        ++m_writes;
        if (failing != 0 && (m_writes == failing || (repeats && m_writes > failing))) {
            errno = EIO;
            return -1;
        }
        return ForwardingFileAccess::pwrite(fd, buffer, count, offset);
    }
    int failing = 0;      // the write of the image that fails, counted from 1; none for 0
    bool repeats = false; // and every write after it

private:
    int m_writes = 0;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t row = 0; row < FieldCount; ++row)
            m_rom.putField(row, rowLetter(row));
        load();
    }

    void load() {
        const auto loaded = m_session.Load(m_rom.path());
        ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
    }

    SyntheticRom m_rom;
    FailingWrite m_files;
    ASCIIControl m_control{m_files};
    EditSession m_session{m_control};
};

TEST_F(Session, LoadShowsEachTextAsItsBoxDoesAndNothingEdited) {
    // Row 24's 40 bytes in a box of 27 characters: the box shows the first 27.
    const std::string long40(40, 'W');
    m_rom.putField(23, long40);
    load();
    EXPECT_EQ(m_session.imagePath(), m_rom.path());
    EXPECT_EQ(m_session.savedText(23), long40.substr(0, 27));
    EXPECT_EQ(m_session.text(23), m_session.savedText(23));
    EXPECT_EQ(m_session.bytes(23), encoded(long40, 40));
    EXPECT_EQ(m_session.savedText(0), rowLetter(0) + std::string(13, '_'));
    EXPECT_TRUE(m_session.unwrittenRows().none());
}

struct EditedCase {
    std::string name;
    std::string text; // what the user sets row 14's box to
    bool edited;      // whether Apply then has it to write
};

void PrintTo(const EditedCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class SessionEdited : public Session, public ::testing::WithParamInterface<EditedCase> {};

TEST_P(SessionEdited, AnEditIsATextOtherThanTheSavedOne) {
    constexpr std::size_t Row = 13;
    m_session.SetText(Row, GetParam().text);
    EXPECT_EQ(m_session.unwrittenRows(), GetParam().edited ? RowSet().set(Row) : RowSet());
}

INSTANTIATE_TEST_SUITE_P(Texts, SessionEdited,
                         ::testing::Values(EditedCase{"ANewText", "Changed", true},
                                           EditedCase{"TheSavedTextAgain",
                                                      "N" + std::string(24, '_'), false},
                                           EditedCase{"TheSavedTextWithoutItsPadding", "N", true},
                                           EditedCase{"Emptied", "", true}),
                         [](const auto &testCase) { return testCase.param.name; });

TEST_F(Session, ApplyWritesTheEditedRowsOnlyAndSavesTheirTexts) {
    const Bytes before = m_rom.bytes();
    m_session.SetText(2, "Third");
    m_session.SetText(30, "Thirty one");
    const auto written = m_session.Apply(IfChanged::Refuse);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->written, RowSet().set(2).set(30));
    EXPECT_EQ(m_rom.bytes(), withRow(withRow(before, 2, "Third"), 30, "Thirty one"));
    EXPECT_EQ(m_session.savedText(2), "Third");
    EXPECT_TRUE(m_session.unwrittenRows().none());
    // The next Apply has nothing to write, and the file is no change by someone else.
    ASSERT_TRUE(m_session.Apply(IfChanged::Refuse).has_value());
    EXPECT_EQ(m_rom.bytes(), withRow(withRow(before, 2, "Third"), 30, "Thirty one"));
}

TEST_F(Session, AFailingRowPutsBackWhatWasWrittenAndKeepsEveryEdit) {
    const Bytes before = m_rom.bytes();
    for (const std::size_t row : {3U, 13U, 20U})
        m_session.SetText(row, "Edit");
    m_files.failing = 2;
    const auto written = m_session.Apply(IfChanged::Refuse);
    ASSERT_FALSE(written.has_value());
    const auto &failure = std::get<WriteFailure>(written.error());
    EXPECT_EQ(failure.error.kind, FieldFailure::CannotWrite) << shown(failure.error);
    EXPECT_EQ(failure.error.row, 13U);
    EXPECT_FALSE(failure.journalKept);
    EXPECT_EQ(m_session.unwrittenRows(), RowSet().set(3).set(13).set(20));
    EXPECT_EQ(m_rom.bytes(), before);

    ASSERT_TRUE(m_session.Apply(IfChanged::Refuse).has_value());
    EXPECT_EQ(m_rom.bytes(), withRow(withRow(withRow(before, 3, "Edit"), 13, "Edit"), 20, "Edit"));
}

TEST_F(Session, AnImageChangedOnDiskIsRefusedUntilWrittenAnyway) {
    m_session.SetText(4, "Mine");
    m_rom.putField(15, "Theirs");
    const Bytes changed = m_rom.bytes();
    const auto refused = m_session.Apply(IfChanged::Refuse);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(std::get<ChangedOnDisk>(refused.error()).rows, RowSet().set(15));
    EXPECT_EQ(m_rom.bytes(), changed);
    EXPECT_EQ(m_session.unwrittenRows(), RowSet().set(4));

    const auto anyway = m_session.Apply(IfChanged::WriteAnyway);
    ASSERT_TRUE(anyway.has_value());
    EXPECT_EQ(m_rom.bytes(), withRow(changed, 4, "Mine"));
    // The row another program wrote now shows its text, as the file holds it.
    EXPECT_EQ(m_session.savedText(15), "Theirs");
    EXPECT_EQ(m_session.text(15), "Theirs");
    EXPECT_TRUE(m_session.unwrittenRows().none());
}

TEST_F(Session, AWriteThatCannotBePutBackIsSettledByTheNextLoad) {
    const Bytes before = m_rom.bytes();
    m_session.SetText(6, "Gone");
    m_session.SetText(20, "Also gone");
    m_files.failing = 2;
    m_files.repeats = true;
    const auto written = m_session.Apply(IfChanged::Refuse);
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(std::get<WriteFailure>(written.error()).journalKept);
    EXPECT_EQ(m_session.unwrittenRows(), RowSet().set(6).set(20));
    EXPECT_NE(m_rom.bytes(), before);

    // The next Load puts every field back as it was, and says which it put back.
    ASCIIControl control;
    EditSession next(control);
    const auto loaded = next.Load(m_rom.path());
    ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
    EXPECT_FALSE(loaded->left.has_value());
    EXPECT_EQ(loaded->restored, RowSet().set(6));
    EXPECT_EQ(m_rom.bytes(), before);
}

TEST_F(Session, AnUneditedRowThatReadsDifferentlyAfterAWriteShowsItsNewText) {
    // Row 2's byte the code lacks drops out on reading, so its text reaches its last byte, which
    // row 3 owns.
    m_rom.put(static_cast<std::size_t>(FieldTable[1].firstPosition),
              {0xFF, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 0x73});
    load();
    EXPECT_EQ(m_session.savedText(1), "BBBBBBBBBBC");
    m_session.SetText(2, "Zed");
    ASSERT_TRUE(m_session.Apply(IfChanged::Refuse).has_value());
    EXPECT_EQ(m_session.savedText(1), "BBBBBBBBBBZ");
    EXPECT_EQ(m_session.text(1), "BBBBBBBBBBZ");
    EXPECT_TRUE(m_session.unwrittenRows().none());
}

TEST_F(Session, AFailedLoadChangesNothing) {
    m_session.SetText(0, "Kept");
    const std::string open = m_session.imagePath();
    const auto loaded = m_session.Load((m_rom.dir() / "gone.sfc").string());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, FieldFailure::CannotOpen);
    EXPECT_EQ(loaded.error().row, std::nullopt);
    EXPECT_EQ(m_session.imagePath(), open);
    EXPECT_EQ(m_session.text(0), "Kept");
    EXPECT_EQ(m_session.unwrittenRows(), RowSet().set(0));
}

TEST(SessionWithoutImage, ApplySaysNoImageIsOpen) {
    ASCIIControl control;
    EditSession session(control);
    session.SetText(0, "Typed");
    const auto written = session.Apply(IfChanged::Refuse);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(std::get<WriteFailure>(written.error()).error.kind, FieldFailure::NoImageOpen);
    EXPECT_EQ(session.unwrittenRows(), RowSet().set(0));
}

} // namespace

#include "synthetic_rom.h"

#include "romtext/field_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace romtext;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;

// A ROM whose every field holds a text of its own, and one box per row holding that text.
class FieldCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_control.setRomPath(m_rom.path());
        for (std::size_t row = 0; row < FieldCount; ++row) {
            m_rom.putField(row, originalText(row));
            m_boxes[row] = std::make_unique<StringTextBox>(originalText(row));
            m_pointers[row] = m_boxes[row].get();
        }
    }

    static std::string originalText(std::size_t row) { return romtext::testing::rowLetter(row); }

    void edit(std::size_t row, const std::string &text) {
        m_boxes[row]->setText(text);
        m_edited.set(row);
    }

    [[nodiscard]] std::expected<void, FieldError> write() const {
        return WriteEditedFields(m_control, m_pointers, m_edited);
    }

    SyntheticRom m_rom;
    ASCIIControl m_control;
    std::array<std::unique_ptr<StringTextBox>, FieldCount> m_boxes;
    FieldBoxes m_pointers{};
    EditedRows m_edited;
};

TEST_F(FieldCommands, ReadAllFieldsGivesEveryRowInOrder) {
    const auto texts = ReadAllFields(m_control);
    ASSERT_TRUE(texts.has_value());
    for (std::size_t row = 0; row < FieldCount; ++row)
        EXPECT_TRUE(texts->at(row).starts_with(originalText(row) + "_")) << texts->at(row);
}

TEST_F(FieldCommands, ReadAllFieldsFailsWholeOnAShortFile) {
    std::filesystem::resize_file(m_rom.path(), FieldTable[30].lastPosition() - 1);
    const auto texts = ReadAllFields(m_control);
    ASSERT_FALSE(texts.has_value());
    EXPECT_EQ(texts.error().firstPosition, FieldTable[30].firstPosition);
    EXPECT_EQ(RowAt(texts.error().firstPosition), 30U);
}

TEST_F(FieldCommands, NothingEditedWritesNothing) {
    const Bytes before = m_rom.bytes();
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_rom.bytes(), before);
}

TEST_F(FieldCommands, NothingEditedStillReportsAMissingImage) {
    std::filesystem::remove(m_rom.path());
    const auto written = write();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().systemText, "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(m_rom.path()));
}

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
    edit(GetParam().row, std::string(40, 'Z'));
    ASSERT_TRUE(write().has_value());
    const Bytes after = m_rom.bytes();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto position = static_cast<std::int32_t>(i + 1);
        const bool mayChange =
            position >= GetParam().firstChanged && position <= GetParam().lastChanged;
        if (mayChange) {
            EXPECT_EQ(after[i], 0x8A) << "position " << position;
        } else {
            ASSERT_EQ(after[i], before[i]) << "position " << position;
        }
    }
    // Every other field still reads as it did.
    const auto texts = ReadAllFields(m_control);
    ASSERT_TRUE(texts.has_value());
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (row != GetParam().row) {
            EXPECT_TRUE(texts->at(row).starts_with(originalText(row))) << "row " << row + 1;
        }
    }
}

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
    const auto texts = ReadAllFields(m_control);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->at(31).substr(0, 14), "BBBBBBBBBBBBBB");
    EXPECT_EQ(texts->at(32), "CCCCCCCCCCCCC");
}

TEST_F(FieldCommands, AFileTooShortForTheLastEditWritesNothing) {
    std::filesystem::resize_file(m_rom.path(), FieldTable[33].lastPosition());
    const Bytes before = m_rom.bytes();
    edit(0, "Changed");
    edit(34, "Gone");
    const auto written = write();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().firstPosition, FieldTable[0].firstPosition);
    EXPECT_NE(written.error().what.find("too short"), std::string::npos);
    EXPECT_EQ(m_rom.bytes(), before);
}

TEST_F(FieldCommands, NoRomChosenIsAnError) {
    m_control.setRomPath({});
    edit(5, "Text");
    const auto written = write();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().what, "no ROM image has been chosen");
}

TEST(RowAt, FindsRowsByFirstPosition) {
    EXPECT_EQ(RowAt(311905), 0U);
    EXPECT_EQ(RowAt(312538), 34U);
    EXPECT_EQ(RowAt(311906), std::nullopt);
}

} // namespace

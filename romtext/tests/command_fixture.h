#pragma once

#include "romtext/tests/error_output.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/field_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace romtext::testing {

// A ROM image whose every field holds a text of its own (rowLetter), one box per row holding
// that text, and what Load knows of the image: where the tests of Load and Apply start. Every
// test ends with the descriptors open that it began with.
class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_control.setRomPath(m_rom.path());
        for (std::size_t row = 0; row < FieldCount; ++row) {
            m_rom.putField(row, rowLetter(row));
            m_boxes.at(row) = std::make_unique<StringTextBox>(rowLetter(row));
            m_pointers.at(row) = m_boxes.at(row).get();
        }
        load();
        m_descriptors = openDescriptorCount();
    }

    void TearDown() override { EXPECT_EQ(openDescriptorCount(), m_descriptors); }

    // Load, keeping what it knows of the image for the next write.
    void load() {
        auto loaded = ReadAllFields(m_control);
        ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
        m_knowledge = std::move(loaded->knowledge);
    }

    void edit(std::size_t row, const std::string &text) {
        m_boxes.at(row)->setText(text);
        m_edited.set(row);
    }

    // The image with every edited row's own bytes holding its box's text, as Apply writes it.
    [[nodiscard]] std::vector<std::uint8_t> withEdits(std::vector<std::uint8_t> image) const {
        for (std::size_t row = 0; row < FieldCount; ++row) {
            if (!m_edited[row])
                continue;
            const std::vector<std::uint8_t> field =
                encoded(m_boxes.at(row)->text(), static_cast<std::size_t>(OwnedLastIndex(row)) + 1);
            std::ranges::copy(field, image.begin() + FieldTable.at(row).firstPosition - 1);
        }
        return image;
    }

    // Apply of the edited rows over what the last Load and Apply knew.
    [[nodiscard]] std::expected<WriteReport, ApplyFailure>
    write(IfChanged ifChanged = IfChanged::Refuse) {
        return WriteEditedFields(m_control, m_pointers, m_edited, m_knowledge, ifChanged);
    }

    SyntheticRom m_rom;
    ASCIIControl m_control;
    std::array<std::unique_ptr<StringTextBox>, FieldCount> m_boxes;
    FieldBoxes m_pointers{};
    RowSet m_edited;
    ImageKnowledge m_knowledge;
    std::size_t m_descriptors = 0;
};

// The failure of an Apply that failed other than by a change on disk; a test failure otherwise.
inline const WriteFailure &failureOf(const std::expected<WriteReport, ApplyFailure> &result) {
    static const WriteFailure none{};
    const auto *failure = result ? nullptr : std::get_if<WriteFailure>(&result.error());
    EXPECT_NE(failure, nullptr) << "Apply did not fail, or found a change on disk";
    return failure != nullptr ? *failure : none;
}

// What an Apply that found a change on disk found; a test failure otherwise.
inline const ChangedOnDisk &changeOf(const std::expected<WriteReport, ApplyFailure> &result) {
    static const ChangedOnDisk none{};
    const auto *change = result ? nullptr : std::get_if<ChangedOnDisk>(&result.error());
    EXPECT_NE(change, nullptr) << "Apply did not find a change on disk";
    return change != nullptr ? *change : none;
}

} // namespace romtext::testing

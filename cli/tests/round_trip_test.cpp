/*
 * Exports a synthetic image's fields to a list, edits the list or leaves it alone, reads or
 * imports it back, and compares bytes, messages and entries, once each for csv, po and json. The
 * fixture gives every test its own image, and the list goes into that image's folder. Expected
 * bytes and rows are taken before the import, because the import writes into the same file. Rows
 * count from 0 and boxes from 1, so row 34 is box 35.
 */
#include "cli/tests/cli_test_support.h"

#include "cli/field_list.h"
#include "cli/field_rows.h"

#include "romtext/field_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

using namespace cli;
using cli::testing::CountingFileAccess;
using cli::testing::TranslatedRom;
using Bytes = std::vector<std::uint8_t>;

struct FormatCase {
    std::string name; // as --format takes it
    Format format;
};

// Names the case in test output.
void PrintTo(const FormatCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class RoundTrip : public ::testing::TestWithParam<FormatCase> {
protected:
    // The extension is the very name given to --format, as import and ReadFieldList are handed
    // only this path and no format.
    [[nodiscard]] std::string listPath() const {
        return (m_rom.dir() / ("fields." + GetParam().name)).string();
    }

    // Reads the image as it is at the call, so a test that needs the exported texts calls it
    // before importing.
    [[nodiscard]] FieldRows rows() const { return cli::testing::rowsOf(m_rom.path()); }

    TranslatedRom m_rom;
};

// EXPECT and not ASSERT, since ASSERT can only return from a void function. If stat fails, the
// zeroed status gives time 0.
timespec modified(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mtim;
}

TEST_P(RoundTrip, AnUnchangedExportImportsWithoutOneWrite) {
    const Bytes before = m_rom.bytes();
    ASSERT_EQ(cli::testing::runTool(
                  {"export", m_rom.path(), "--format", GetParam().name, "-o", listPath()})
                  .status,
              0);
    const timespec writtenAt = modified(m_rom.path());

    // Only the import is given the counter, so the export's own work is not counted.
    CountingFileAccess files;
    const auto run = cli::testing::runTool({"import", m_rom.path(), listPath()}, files);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files.writes(), 0);
    // Every byte stays, those no box shows (in boxes 4 and 24) included.
    EXPECT_EQ(m_rom.bytes(), before);
    // Equal bytes alone would not show a rewrite with the same contents; the modification time,
    // down to the nanosecond, would.
    const timespec after = modified(m_rom.path());
    EXPECT_EQ(after.tv_sec, writtenAt.tv_sec);
    EXPECT_EQ(after.tv_nsec, writtenAt.tv_nsec);
}

// An export made before texts left out their padding: each text as its box shows it.
TEST_P(RoundTrip, AnExportThatKeptItsPaddingWritesOnlyItsTranslation) {
    ASSERT_EQ(cli::testing::runTool(
                  {"export", m_rom.path(), "--format", GetParam().name, "-o", listPath()})
                  .status,
              0);
    std::string list = cli::testing::readText(listPath());
    const FieldRows shown = rows();
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        // The quotes make the search match a whole text and not the start of a longer one.
        const std::string text = "\"" + TranslatedRom::textOf(row) + "\"";
        const std::size_t at = list.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        list.replace(at, text.size(), "\"" + shown.at(row).text + "\"");
    }
    // Comes after the loop because the list now holds box 1's text only in its padded form,
    // "A1____________", and that is what finds the entry.
    cli::testing::fillTranslation(list, shown.at(0).text, "Hola");
    cli::testing::writeText(listPath(), list);

    const auto run = cli::testing::runTool({"import", m_rom.path(), listPath()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "box 1: \"A1____________\" -> \"Hola\"\n");
    EXPECT_EQ(run.err, "varnook-text: wrote 1 field to " + m_rom.path() + "\n");
}

TEST_P(RoundTrip, AnExportReadsBackWithWhatItRecordedOfEachFieldAndTheImage) {
    ASSERT_EQ(cli::testing::runTool(
                  {"export", m_rom.path(), "--format", GetParam().name, "-o", listPath()})
                  .status,
              0);
    const FieldList list = ReadFieldList(listPath(), cli::testing::readText(listPath()));
    EXPECT_TRUE(list.problems.empty());
    // Stops here on a short list, as at(row) below would throw.
    ASSERT_EQ(list.entries.size(), romtext::FieldCount);
    const FieldRows exported = rows();
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const Entry &entry = list.entries.at(row);
        EXPECT_EQ(entry.box, static_cast<int>(row) + 1);
        // The text as its box shows it, less its padding: the 0x00 bytes to the end of the
        // bytes the row owns.
        EXPECT_EQ(entry.text, TranslatedRom::textOf(row));
        EXPECT_EQ(entry.translation, "");
        EXPECT_EQ(entry.exportedBytes, exported.at(row).bytes);
    }
    // A list without an image record is compared as a default record, so the check needs no
    // separate test for a value.
    EXPECT_EQ(list.image.value_or(ImageRecord{}).size, m_rom.bytes().size());
}

// The box each line of a command's output names: "box 7: ..." gives "box 7".
std::vector<std::string> boxesListed(const std::string &output) {
    std::vector<std::string> boxes;
    std::istringstream lines(output);
    // A line without a colon is kept whole, since find gives npos, so unexpected output shows in
    // the comparison.
    for (std::string line; std::getline(lines, line);)
        boxes.push_back(line.substr(0, line.find(':')));
    return boxes;
}

TEST_P(RoundTrip, ATranslatedExportChangesExactlyTheTranslatedFieldsOwnBytes) {
    // Box 2 shares its last byte with box 3, box 31 five bytes with box 32; box 4 holds bytes
    // outside the code, and box 35 ends the table. Boxes 3 and 7 are given their texts with
    // padding, which changes no byte.
    const std::map<std::size_t, std::string> edits{{1, "Ab"},   {2, "C3____"}, {3, "Four"},
                                                   {6, "G7__"}, {34, "End"},   {30, "Thirty one"}};
    // A second image that no command writes to, for the diff at the end.
    const TranslatedRom original;
    ASSERT_EQ(cli::testing::runTool(
                  {"export", m_rom.path(), "--format", GetParam().name, "-o", listPath()})
                  .status,
              0);
    std::string list = cli::testing::readText(listPath());
    for (const auto &[row, text] : edits)
        cli::testing::fillTranslation(list, TranslatedRom::textOf(row), text);
    cli::testing::writeText(listPath(), list);
    Bytes expected = m_rom.bytes();
    for (const auto &[row, text] : edits) {
        const auto first = static_cast<std::size_t>(romtext::FieldTable.at(row).firstPosition);
        // OwnedLastIndex is an index from 0, so one more is the length to encode. Stopping there
        // leaves a byte shared with the next box to that box.
        const Bytes owned = romtext::testing::encoded(
            text, static_cast<std::size_t>(romtext::OwnedLastIndex(row)) + 1);
        // firstPosition counts from 1, the vector from 0.
        std::ranges::copy(owned, expected.begin() + static_cast<std::ptrdiff_t>(first - 1));
    }

    const auto run = cli::testing::runTool({"import", m_rom.path(), listPath()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Six rows were filled in but four are reported: boxes 3 and 7 encode to the bytes they
    // already had.
    EXPECT_EQ(run.out, "box 2: \"B2_________\" -> \"Ab\"\n"
                       "box 4: \"D4__\" -> \"Four\"\n"
                       "box 31: \"e31___________\" -> \"Thirty one\"\n"
                       "box 35: \"i35_\" -> \"End\"\n");
    EXPECT_EQ(run.err, "varnook-text: wrote 4 fields to " + m_rom.path() + "\n");
    EXPECT_EQ(m_rom.bytes(), expected);
    // Every field written is one whose own bytes now differ, and no other.
    const auto diff = cli::testing::runTool({"diff", original.path(), m_rom.path()});
    EXPECT_EQ(boxesListed(diff.out), boxesListed(run.out)) << diff.out;
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(FormatCase{"csv", Format::Csv},
                                           FormatCase{"po", Format::Po},
                                           FormatCase{"json", Format::Json}),
                         [](const auto &testCase) { return testCase.param.name; });

} // namespace

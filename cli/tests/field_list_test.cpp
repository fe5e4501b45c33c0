// What the readers hand the import: each entry's text as the file holds it, its translation
// apart from it, and what the export recorded of the field and the image, in all three formats.

#include "cli/field_list.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace cli;
using Bytes = std::vector<std::uint8_t>;

struct ReadCase {
    std::string name;
    std::string contents;
    Entry entry; // the one entry it holds
    std::optional<ImageRecord> image;
};

// Names the case in test output.
void PrintTo(const ReadCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Read, GivesTheEntryAsTheFileHoldsItAndWhatTheExportRecorded) {
    const FieldList list = ReadFieldList("list", GetParam().contents);
    ASSERT_TRUE(list.problems.empty()) << list.problems.front().message();
    ASSERT_EQ(list.entries.size(), 1U);
    const Entry &got = list.entries.front();
    const Entry &expected = GetParam().entry;
    EXPECT_EQ(got.box, expected.box);
    EXPECT_EQ(got.boxLine, expected.boxLine);
    EXPECT_EQ(got.text, expected.text);
    EXPECT_EQ(got.textLine, expected.textLine);
    EXPECT_EQ(got.translation, expected.translation);
    if (expected.translation) {
        EXPECT_EQ(got.translationLine, expected.translationLine);
    }
    EXPECT_EQ(got.fuzzy, expected.fuzzy);
    EXPECT_EQ(got.exportedBytes, expected.exportedBytes);
    EXPECT_EQ(list.image, GetParam().image);
}

// Box 7's bytes and the image as the cases record them.
Bytes box7() {
    return {0x77, 0x67, 0x00, 0x00, 0x00};
}
constexpr ImageRecord Image{524288, 0x0A1B2C3D};

INSTANTIATE_TEST_SUITE_P(
    Formats, Read,
    ::testing::Values(
        ReadCase{"Csv",
                 "box,position,bytes,limit,frame,text,translation,hex,image_size,image_crc32\r\n"
                 "7,311966,5,4,top,G7__,Hallo,7767000000,524288,0A1B2C3D\r\n",
                 Entry{7, 2, "G7__", 2, "Hallo", 2, false, box7()}, Image},
        // Lower-case hex digits are the same bytes.
        ReadCase{"Json",
                 "{\"fields\": [{\"box\": 7,\n  \"text\": \"G7__\",\n  \"translation\": \"\",\n"
                 "  \"hex\": \"7767000000\", \"limit\": 4}],\n"
                 " \"image_size\": 524288, \"image_crc32\": \"0a1b2c3d\"}\n",
                 Entry{7, 1, "G7__", 2, "", 3, false, box7()}, Image},
        ReadCase{"Po",
                 "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                 "\"X-Image-Size: 524288\\n\"\n\"X-Image-CRC32: 0A1B2C3D\\n\"\n\n"
                 "#. position: 311966, bytes: 5, limit: 4, frame: top, hex: 7767000000\n"
                 "#, fuzzy, max-length:4\nmsgctxt \"box 7\"\nmsgid \"G7__\"\nmsgstr \"Hallo\"\n",
                 Entry{7, 11, "G7__", 11, "Hallo", 11, true, box7()}, Image},
        // A file that records neither reads all the same.
        ReadCase{"CsvOfTwoColumns", "box,text\n7,Ab\n",
                 Entry{7, 2, "Ab", 2, std::nullopt, 0, false, std::nullopt}, std::nullopt},
        ReadCase{"JsonOfTwoMembers", R"({"fields": [{"box": 7, "text": "Ab"}]})",
                 Entry{7, 1, "Ab", 1, std::nullopt, 0, false, std::nullopt}, std::nullopt},
        ReadCase{"PoWithoutComment", "msgctxt \"box 7\"\nmsgid \"Ab\"\nmsgstr \"\"\n",
                 Entry{7, 3, "Ab", 3, "", 3, false, std::nullopt}, std::nullopt}),
    [](const auto &testCase) { return testCase.param.name; });

} // namespace

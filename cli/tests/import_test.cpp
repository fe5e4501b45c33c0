#include "cli/tests/cli_test_support.h"

#include "cli/import.h"

#include "romtext/box_table.h"
#include "romtext/field_table.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using namespace cli;
using cli::testing::TranslatedRom;

struct AcceptedList {
    std::string name;
    std::string file;
    std::string contents;
    std::vector<std::pair<int, std::string>> written; // box and text, in table order
};

// Names the case in test output.
void PrintTo(const AcceptedList &testCase, std::ostream *out) {
    *out << testCase.name;
}

class Accepted : public ::testing::TestWithParam<AcceptedList> {};

TEST_P(Accepted, WritesTheListedTextsThatDiffer) {
    const TranslatedRom rom;
    const auto imported = cli::testing::importList(romtext::SystemFileAccess(), rom.path(),
                                                   GetParam().file, GetParam().contents, false);
    ASSERT_TRUE(imported.has_value());
    std::vector<std::pair<int, std::string>> written;
    for (const Change &change : imported->changes)
        written.emplace_back(romtext::BoxNumber(change.row), change.after);
    EXPECT_EQ(written, GetParam().written);

    const auto rows = cli::testing::rowsOf(rom.path());
    for (const auto &[box, text] : GetParam().written) {
        const auto row = static_cast<std::size_t>(box - 1);
        EXPECT_TRUE(rows.at(row).text.starts_with(text)) << "box " << box;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Accepted,
    ::testing::Values(
        // A spreadsheet may move the columns; the rows need not be all 35. A translation, where
        // one is filled in, is the text to write; beside it, an empty text is no problem.
        AcceptedList{"CsvWithSomeBoxesAndTheColumnsMoved",
                     "list.csv",
                     "translation,text,box\r\n,Xy,5\r\nZz,I9____,9\r\nUv,,10\r\n",
                     {{5, "Xy"}, {9, "Zz"}, {10, "Uv"}}},
        // As LibreOffice saves a sheet for a language that writes decimal commas, with "Quote all
        // text cells": texts quoted, numbers and empty cells not, a line feed after each row.
        AcceptedList{"CsvSeparatedBySemicolonsAsLibreOfficeSavesIt",
                     "list.csv",
                     "\"box\";\"position\";\"bytes\";\"limit\";\"frame\";\"text\";"
                     "\"translation\";\"hex\";\"image_size\";\"image_crc32\"\n"
                     "1;311905;14;14;\"top\";\"A1____________\";\"Hola\";"
                     "\"7161000000000000000000000000\";524288;\"D45D560F\"\n"
                     "2;311925;12;11;\"top\";\"B2_________\";;\"726200000000000000000073\";"
                     "524288;\"D45D560F\"\n",
                     {{1, "Hola"}}},
        // As LibreOffice saves it on Windows as tab-separated text with its default options:
        // only a cell holding a quote, the separator or a line break quoted, CR LF line ends.
        AcceptedList{"CsvSeparatedByTabsAsLibreOfficeSavesIt",
                     "list.csv",
                     "box\tposition\tbytes\tlimit\tframe\ttext\ttranslation\thex\timage_size\t"
                     "image_crc32\r\n"
                     "2\t311925\t12\t11\ttop\tB2_________\tIt's ok\t726200000000000000000073\t"
                     "524288\tD45D560F\r\n"
                     "3\t311936\t6\t6\tSetup\tC3____\t\t736300000000\t524288\tD45D560F\r\n",
                     {{2, "It's ok"}}},
        // RFC 4180: spaces belong to the field, quoted or not.
        AcceptedList{"CsvKeepsSpaces",
                     "list.csv",
                     "box,text\n1,\" Hi \"\n2, Ho\n",
                     {{1, " Hi "}, {2, " Ho"}}},
        AcceptedList{"CsvWithByteOrderMarkAndBlankRows",
                     "list.csv",
                     "\xEF\xBB\xBF"
                     "box,text\n\n1,Hi\n,\n",
                     {{1, "Hi"}}},
        // What the box shows, with its padding or without, asks for no change; box 4 holds
        // bytes outside the code between its characters, which stay.
        AcceptedList{"CsvRowShowingWhatTheBoxShowsIsLeftAlone",
                     "list.csv",
                     "box,text\n1,A1____________\n2,Hi\n3,C3\n4,D4_\n",
                     {{2, "Hi"}}},
        AcceptedList{"PoTranslationBeforeSource",
                     "list.po",
                     "msgctxt \"box 1\"\nmsgid \"A1\"\nmsgstr \"Hola\"\n\n"
                     "msgctxt \"box 2\"\nmsgid \"Hi\"\nmsgstr \"\"\n",
                     {{1, "Hola"}, {2, "Hi"}}},
        AcceptedList{"PoStringsOverLinesAndObsoleteEntries",
                     "list.po",
                     "# translator's note\nmsgctxt \"box 3\"\nmsgid \"\"\n\"C3\"\n"
                     "msgstr \"\"\n\"Ho\"\n\"la\"\n\n"
                     "#~ msgctxt \"box 4\"\n#~ msgid \"D4\"\n#~ msgstr \"Old\"\n",
                     {{3, "Hola"}}},
        // A fuzzy translation awaits review: its source stands, and the box is left alone.
        AcceptedList{"PoFuzzyTranslationIsPassedOver",
                     "list.po",
                     "#, fuzzy\nmsgctxt \"box 1\"\nmsgid \"A1____________\"\nmsgstr \"Maybe\"\n\n"
                     "msgctxt \"box 2\"\nmsgid \"Hi\"\nmsgstr \"Ho\"\n",
                     {{2, "Ho"}}},
        AcceptedList{"JsonWithEscapesAndATranslation",
                     "list.json",
                     R"({"fields": [{"box": 1, "text": "H\u0069"},
                                    {"box": 2, "text": "B2_________", "translation": "Ho"},
                                    {"box": 3, "text": "Cd", "translation": ""}]})",
                     {{1, "Hi"}, {2, "Ho"}, {3, "Cd"}}},
        // The contents decide the format, not the name.
        AcceptedList{"CsvNamedAsJson", "list.json", "box,text\n1,Hi\n", {{1, "Hi"}}}),
    [](const auto &testCase) { return testCase.param.name; });

TEST(Import, ReportsABoxThatShowsTheWrittenNeighboursSharedByte) {
    const TranslatedRom rom;
    // Box 2 holds "B", then bytes outside the code up to the byte it shares with box 3, which
    // therefore shows in box 2.
    const romtext::FieldSpec &row2 = romtext::FieldTable.at(1);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(row2.byteCount()) - 1, 0xEE);
    bytes.front() = romtext::testing::encoded("B", 1).front();
    rom.put(static_cast<std::size_t>(row2.firstPosition), bytes);
    const std::string list = (rom.dir() / "list.csv").string();
    cli::testing::writeText(list, "box,text\n3,Xy\n");

    const auto run = cli::testing::runTool({"import", rom.path(), list});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "box 3: \"C3____\" -> \"Xy\"\n"
                       "box 2: \"BC\" -> \"BX\" (its last bytes belong to box 3, which was "
                       "written)\n");
}

} // namespace

namespace {

using cli::testing::TranslatedRom;

struct TransliterationCase {
    std::string name;
    std::string file; // the list's name: list.csv or list.po
    std::string contents;
    std::vector<std::string> options; // after "import IMAGE LIST"
    int status;
    std::string out;
    std::string err;                            // {list} and {image} stand for their paths
    std::map<std::size_t, std::string> written; // by table row
};

// Names the case in test output.
void PrintTo(const TransliterationCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class Transliteration : public ::testing::TestWithParam<TransliterationCase> {};

TEST_P(Transliteration, WritesExactlyTheSuggestedLikenessesAndListsEach) {
    const TranslatedRom rom;
    const std::string list = (rom.dir() / GetParam().file).string();
    cli::testing::writeText(list, GetParam().contents);
    std::vector<std::uint8_t> expected = rom.bytes();
    for (const auto &[row, text] : GetParam().written) {
        const auto first = static_cast<std::size_t>(romtext::FieldTable.at(row).firstPosition);
        const auto owned = romtext::testing::encoded(
            text, static_cast<std::size_t>(romtext::OwnedLastIndex(row)) + 1);
        std::ranges::copy(owned, expected.begin() + static_cast<std::ptrdiff_t>(first - 1));
    }
    std::vector<std::string> arguments{"import", rom.path(), list, "--transliterate"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());

    const auto run = cli::testing::runTool(arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err,
              cli::testing::filledIn(GetParam().err, {{"{list}", list}, {"{image}", rom.path()}}));
    EXPECT_EQ(rom.bytes(), expected);
}

// Boxes 7 (at most 4 characters) and 14 (at most 25), as CSV and in a German PO catalogue.
constexpr std::string_view CafeAndDoor = "box,text\n7,Caf\xC3\xA9\n14,Die T\xC3\xBCr ist zu.\n";
constexpr std::string_view GermanCafeAndDoor =
    "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n"
    "msgctxt \"box 7\"\nmsgid \"G7\"\nmsgstr \"Caf\xC3\xA9\"\n\n"
    "msgctxt \"box 14\"\nmsgid \"N14\"\nmsgstr \"Die T\xC3\xBCr ist zu.\"\n";

// The lines an import of CafeAndDoor or GermanCafeAndDoor writes, "ü" written as door's.
std::string cafeAndDoorOut(const std::string &door) {
    return "box 7: \"G7__\" -> \"Cafe\"\nbox 14: \"N14______________________\" -> \"Die T" + door +
           "r ist zu.\"\n";
}
std::string cafeAndDoorErr(std::size_t cafeLine, std::size_t doorLine, const std::string &door) {
    return "{list}:" + std::to_string(cafeLine) +
           ": box 7: character 4, \"\xC3\xA9\" (U+00E9), written as \"e\"\n{list}:" +
           std::to_string(doorLine) +
           ": box 14: character 6, \"\xC3\xBC\" (U+00FC), written as \"" + door +
           "\"\nvarnook-text: wrote 2 fields to {image}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Transliteration,
    ::testing::Values(
        TransliterationCase{"LatinWithoutALanguage",
                            "list.csv",
                            std::string(CafeAndDoor),
                            {},
                            0,
                            cafeAndDoorOut("u"),
                            cafeAndDoorErr(2, 3, "u"),
                            {{6, "Cafe"}, {13, "Die Tur ist zu."}}},
        TransliterationCase{"GermanByTheOption",
                            "list.csv",
                            std::string(CafeAndDoor),
                            {"--language", "de"},
                            0,
                            cafeAndDoorOut("ue"),
                            cafeAndDoorErr(2, 3, "ue"),
                            {{6, "Cafe"}, {13, "Die Tuer ist zu."}}},
        TransliterationCase{"GermanByThePoHeader",
                            "list.po",
                            std::string(GermanCafeAndDoor),
                            {},
                            0,
                            cafeAndDoorOut("ue"),
                            cafeAndDoorErr(7, 11, "ue"),
                            {{6, "Cafe"}, {13, "Die Tuer ist zu."}}},
        // French has no rules of its own; the option wins over the header.
        TransliterationCase{"TheOptionOverTheHeader",
                            "list.po",
                            std::string(GermanCafeAndDoor),
                            {"--language", "fr"},
                            0,
                            cafeAndDoorOut("u"),
                            cafeAndDoorErr(7, 11, "u"),
                            {{6, "Cafe"}, {13, "Die Tur ist zu."}}},
        // A character with no likeness keeps its row from being written, and so every row.
        TransliterationCase{
            "ACharacterWithoutALikeness",
            "list.csv",
            "box,text\n7,Caf\xC3\xA9\n14,Die T\xC3\xBCr ist zu \xE2\x80\x93 leider.\n",
            {},
            1,
            "",
            "{list}:3: box 14: character 6, \"\xC3\xBC\" (U+00FC), is not one the game's code "
            "stores: write \"u\" in its place\n"
            "{list}:3: box 14: character 16, \"\xE2\x80\x93\" (U+2013), is not one the game's "
            "code stores, and nothing it stores looks like it (A to Z, a to z, 0 to 9, space "
            "and . : _ ? ')\n"
            "varnook-text: {list}: 2 problems; nothing was written to {image}\n",
            {}}),
    [](const auto &testCase) { return testCase.param.name; });

} // namespace

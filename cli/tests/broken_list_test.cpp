#include "cli/tests/cli_test_support.h"

#include "cli/import.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using namespace cli;
using cli::testing::CountingFileAccess;
using cli::testing::TranslatedRom;

struct BrokenList {
    std::string name;
    std::string file; // the name the messages give
    std::string contents;
    std::vector<std::string> messages; // in order
};

// Names the case in test output.
void PrintTo(const BrokenList &testCase, std::ostream *out) {
    *out << testCase.name;
}

class Broken : public ::testing::TestWithParam<BrokenList> {};

TEST_P(Broken, IsReportedLineByLineAndNothingIsWritten) {
    const TranslatedRom rom;
    const auto before = rom.bytes();
    CountingFileAccess files;
    for (const bool dryRun : {false, true}) {
        const auto imported = cli::testing::importList(files, rom.path(), GetParam().file,
                                                       GetParam().contents, dryRun);
        ASSERT_FALSE(imported.has_value());
        const auto *problems = std::get_if<std::vector<Problem>>(&imported.error());
        ASSERT_NE(problems, nullptr);
        std::vector<std::string> messages;
        for (const Problem &problem : *problems)
            messages.push_back(problem.message());
        EXPECT_EQ(messages, GetParam().messages);
    }
    EXPECT_EQ(files.writes(), 0);
    EXPECT_EQ(rom.bytes(), before);
}

// How a message about a character the code lacks ends.
std::string stores() {
    return " is not one the game's code stores (A to Z, a to z, 0 to 9, space and . : _ ? ')";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Broken,
    ::testing::Values(
        BrokenList{"UnknownBox",
                   "list.csv",
                   "box,text\r\n36,Hi\r\n",
                   {"list.csv:2: box 36: no such box (the boxes are 1 to 35)"}},
        BrokenList{"BoxListedTwice",
                   "list.csv",
                   "box,text\n3,Ab\n5,Cd\n3,Ef\n",
                   {"list.csv:4: box 3: the box is listed twice, first on line 2"}},
        BrokenList{"TextTooLong",
                   "list.csv",
                   "box,text\n7,Seven\n",
                   {"list.csv:2: box 7: the text has 5 characters, but the box holds at most 4"}},
        BrokenList{"UnstorableCharacter",
                   "list.csv",
                   "box,text\n1,Caf\xC3\xA9\n",
                   {"list.csv:2: box 1: character 4, \"\xC3\xA9\" (U+00E9)," + stores()}},
        BrokenList{"ControlCharacter",
                   "list.json",
                   R"({"fields": [{"box": 1, "text": "A\tB"}]})",
                   {"list.json:1: box 1: character 2, U+0009," + stores()}},
        BrokenList{"BrokenCsvQuoting",
                   "list.csv",
                   "box,text\n1,Ab\n2,\"Cd\"e\n",
                   {"list.csv:3: broken quoting: a field with a quote in it must be quoted "
                    "whole, and each quote inside it doubled"}},
        BrokenList{"UnclosedCsvQuote",
                   "list.csv",
                   "box,text\n1,Ab\n2,\"Cd\n3,Ef\n",
                   {"list.csv:3: a quoted field that starts here is never closed"}},
        BrokenList{"CsvWithoutTextColumn",
                   "list.csv",
                   "box,words\n1,Ab\n",
                   {"list.csv:1: the header row has no \"text\" column"}},
        BrokenList{"CsvRowShort",
                   "list.csv",
                   "box,text\n1\n",
                   {"list.csv:2: the row has 1 field, but the header row has 2"}},
        BrokenList{"PoEntryWithoutContext",
                   "list.po",
                   "msgid \"Ab\"\nmsgstr \"Cd\"\n",
                   {"list.po:2: the entry has no context (msgctxt \"box N\") naming its box"}},
        BrokenList{"PoContextNamingNoBox",
                   "list.po",
                   "msgctxt \"title\"\nmsgid \"Ab\"\nmsgstr \"\"\n",
                   {"list.po:3: the context \"title\" names no box; it should be \"box N\""}},
        BrokenList{"PoPluralEntry",
                   "list.po",
                   "msgctxt \"box 2\"\nmsgid \"Ab\"\nmsgid_plural \"Abs\"\nmsgstr[0] \"Cd\"\n",
                   {"list.po:4: box 2: the entry has plural forms, but a field holds one text"}},
        // As gettext's own tools say it: at the line after the one the string breaks off on.
        BrokenList{"PoSyntax",
                   "list.po",
                   "msgctxt \"box 1\"\nmsgid \"Ab\"\nmsgstr \"Cd\n",
                   {"list.po:4: end-of-line within string"}},
        BrokenList{"InvalidUtf8",
                   "list.csv",
                   "box,text\n1,Ab\n2,\xFF\n",
                   {"list.csv:3: the file is not valid UTF-8 text"}},
        BrokenList{"EmptyFile", "list.csv", "", {"list.csv:1: the file is empty"}},
        BrokenList{"JsonArrayWhereAnObjectBelongs",
                   "list.json",
                   R"([{"box": 1, "text": "Ab"}])",
                   {"list.json:1: the file holds an array where an object with a \"fields\" "
                    "array belongs"}},
        BrokenList{"JsonEntryArray",
                   "list.json",
                   "{\"fields\": [\n  [1, \"Ab\"]\n]}",
                   {"list.json:2: entry 1 of \"fields\" holds an array where an object belongs"}},
        BrokenList{"JsonSyntax",
                   "list.json",
                   "{\"fields\": [\n  {\"box\": 1, \"text\": \"Ab\"},\n]}",
                   {"list.json:3: Syntax error: value, object or array expected"}},
        BrokenList{"JsonFollowedByMore",
                   "list.json",
                   "{\"fields\": []}\n{}\n",
                   {"list.json:2: more follows the end of the JSON value"}},
        BrokenList{"SeveralBadCsvRowsAtOnce",
                   "list.csv",
                   "box,text\n1,Ab\n40,Cd\n2,Ef\n7,Seven\n8,\xC3\xA9t\xC3\xA9\nx,Gh\n2,Ij\n",
                   {"list.csv:3: box 40: no such box (the boxes are 1 to 35)",
                    "list.csv:5: box 7: the text has 5 characters, but the box holds at most 4",
                    "list.csv:6: box 8: character 1, \"\xC3\xA9\" (U+00E9)," + stores(),
                    "list.csv:7: \"x\" is not a box number",
                    "list.csv:8: box 2: the box is listed twice, first on line 4"}},
        // Each problem at the line of the value it is about.
        BrokenList{"SeveralBadJsonEntriesAtOnce",
                   "list.json",
                   "{\"fields\": [\n"
                   "  {\"box\": 1,\n   \"text\": \"Ab\"},\n"
                   "  {\"box\": 50,\n   \"text\": \"Cd\"},\n"
                   "  {\"box\": 7,\n   \"text\": \"Seven\"},\n"
                   "  {\"box\": 3}\n"
                   "]}\n",
                   {"list.json:4: box 50: no such box (the boxes are 1 to 35)",
                    "list.json:7: box 7: the text has 5 characters, but the box holds at most 4",
                    "list.json:8: box 3: the entry has no \"text\""}},
        BrokenList{"SeveralBadPoEntriesAtOnce",
                   "list.po",
                   "msgctxt \"box 1\"\nmsgid \"Ab\"\nmsgstr \"\"\n\n"
                   "msgctxt \"box 7\"\nmsgid \"Gh\"\nmsgstr \"Seven\"\n\n"
                   "msgid \"Ij\"\nmsgstr \"Kl\"\n\n"
                   "msgctxt \"box 1\"\nmsgid \"Mn\"\nmsgstr \"\"\n",
                   {"list.po:7: box 7: the text has 5 characters, but the box holds at most 4",
                    "list.po:10: the entry has no context (msgctxt \"box N\") naming its box",
                    "list.po:14: box 1: the box is listed twice, first on line 3"}}),
    [](const auto &testCase) { return testCase.param.name; });

} // namespace

/*
 * Checks that a field list with mistakes is refused with exact messages and leaves the image
 * untouched. One parameterised test imports each broken list twice, for real and as a dry run, and
 * compares the full list of messages, their order included. The cases cover CSV, PO and JSON, from
 * broken syntax to texts that do not fit their box. Small helpers build the wording that several
 * cases share or that would be long to repeat. The expected box limits and exported texts are
 * those of the translated ROM that the test sets up, so a change to that ROM's boxes changes the
 * messages too.
 */
#include "cli/tests/cli_test_support.h"

#include "cli/import.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using namespace cli;
using cli::testing::CountingFileAccess;
using cli::testing::TranslatedRom;

// One broken list and what the import must say of it. The cases fill it by position, so the order
// of the members matters: a new one belongs at the end, or every case has to be changed. Since
// three members are plain strings, two of them swapped would still compile.
struct BrokenList {
    // Becomes the last part of the test's name, as in
    // Lists/Broken.IsReportedLineByLineAndNothingIsWritten/UnknownBox. GoogleTest therefore needs
    // it to be unique in the suite, not empty, and made of ASCII letters and digits.
    std::string name;
    // No file of this name is made by the test; the name goes to the import beside the contents.
    // Its extension matches the format of the contents in each case: .csv, .po or .json.
    std::string file; // the name the messages give
    // Held as a string with a length, so it can contain a zero byte. The NulCharacter case has to
    // pass the length 15 itself: built from the bare literal, the string would end at the zero
    // after 12 characters, and the list would merely have a short last line.
    std::string contents;
    // One list may give several messages, and so may one row. In SeveralBadCsvRowsAtOnce five bad
    // rows give six, because both "é" of box 8 are reported. They follow the lines of the file,
    // but within one line not always the order of the text: JsonReadOnlyMembersChanged expects
    // "hex" before "position", although the entry has them the other way round.
    std::vector<std::string> messages; // in order
};

// Names the case in test output.
void PrintTo(const BrokenList &testCase, std::ostream *out) {
    *out << testCase.name;
}

// Adds nothing to the GoogleTest base; it gives the parameterised test and its list of cases a
// common name and the type of their parameter.
class Broken : public ::testing::TestWithParam<BrokenList> {};

// The body runs once for each case, with a ROM of its own, so no case can see what another did.
// Inside a case the two imports share the ROM and the counting file access.
TEST_P(Broken, IsReportedLineByLineAndNothingIsWritten) {
    const TranslatedRom rom;
    // Taken before the first import, to compare with the image once both have run.
    const auto before = rom.bytes();
    // One counter serves both runs, so a single check after the loop covers the real import and
    // the dry run together.
    CountingFileAccess files;
    // A dry run has to find the same problems as a real import, or it would promise a success that
    // does not come. The real import goes first; had it changed the image, the dry run would then
    // work on the changed one.
    for (const bool dryRun : {false, true}) {
        const auto imported = cli::testing::importList(files, rom.path(), GetParam().file,
                                                       GetParam().contents, dryRun);
        // An ASSERT leaves the test at once, which is needed here: asking an expected that holds a
        // value for its error is undefined behaviour. The checks after the loop are then skipped
        // as well.
        ASSERT_FALSE(imported.has_value());
        // An import can also fail for the image's sake, because it did not load or changed on
        // disk. The pointer is null in those cases, so a refusal for the wrong reason fails the
        // next line instead of passing as a broken list.
        const auto *problems = std::get_if<std::vector<Problem>>(&imported.error());
        ASSERT_NE(problems, nullptr);
        std::vector<std::string> messages;
        // The problems are turned into their final text, since the wording with file, line and box
        // is what a translator sees and what the cases fix.
        for (const Problem &problem : *problems)
            messages.push_back(problem.message());
        // Comparing the whole vectors catches a missing, an extra and a misplaced message alike.
        // EXPECT lets the loop go on, so a failure in the real import does not hide the result of
        // the dry run.
        EXPECT_EQ(messages, GetParam().messages);
    }
    // Together with the next check this covers two ways to go wrong: the counter notices a write
    // that happened to put back the same bytes, and the comparison notices a change that did not
    // pass through this file access.
    EXPECT_EQ(files.writes(), 0);
    EXPECT_EQ(rom.bytes(), before);
}

// How a message about a character the code lacks ends, when nothing the code stores looks like
// it.
std::string stores() {
    // Starts with a space because the caller writes the character before it. A visible character
    // is quoted and followed by its code point; the tab of the ControlCharacter case is given as
    // "U+0009," alone, so that no raw control character lands in the message. The en dash ends
    // this way too, as "-" is not stored either.
    return " is not one the game's code stores, and nothing it stores looks like it (A to Z, a to "
           "z, 0 to 9, space and . : _ ? ')";
}

// What a message says of an "é" at a position of its text.
std::string eAcute(int position) {
    // The position counts characters from 1, not bytes. In "Café" the "é" is character 4. In "été"
    // the two are characters 1 and 3, although the second starts at byte 4, because each "é" takes
    // two bytes in UTF-8. The message offers a likeness, so it suits only characters that have
    // one; for the others stores() gives the ending.
    return "character " + std::to_string(position) +
           ", \"\xC3\xA9\" (U+00E9), is not one the game's code stores: write \"e\" in its place "
           "(--transliterate does)";
}

// A PO catalogue of one entry for box 14 (at most 25 characters) in a language.
std::string box14In(const std::string &language, const std::string &text) {
    return "msgid \"\"\nmsgstr \"\"\n\"Language: " + language +
           "\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
           "msgctxt \"box 14\"\nmsgid \"N14\"\nmsgstr \"" +
           text + "\"\n";
}

// The columns a CSV row may have, as the messages list them.
std::string columns() {
    // The order is part of the expected message. The two image columns are in this list because a
    // CSV file has no place outside its rows, so each row repeats which image it was exported
    // from; rows that disagree are a problem of their own.
    return "box, position, bytes, limit, frame, text, translation, hex, image_size and "
           "image_crc32";
}

// The members a JSON entry may have, as the messages list them.
std::string members() {
    // Shorter than the CSV list by image_size and image_crc32, which JSON keeps once, beside
    // "fields" in the outer object. The message about an unknown member there lists those names
    // instead, as JsonMembersOfItsOwn shows.
    return "box, position, bytes, limit, frame, text, translation and hex";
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
                   {"list.csv:2: box 1: " + eAcute(4)}},
        BrokenList{"ControlCharacter",
                   "list.json",
                   R"({"fields": [{"box": 1, "text": "A\tB"}]})",
                   {"list.json:1: box 1: character 2, U+0009," + stores()}},
        // Every character of a row the code lacks, each with its own likeness, or none where no
        // character the code stores looks like it ("-" is not one either). Without a language,
        // "ü" is written "u".
        BrokenList{"TwoUnstorableCharactersOfARow",
                   "list.csv",
                   "box,text\n14,Die T\xC3\xBCr ist zu \xE2\x80\x93 leider.\n",
                   {"list.csv:2: box 14: character 6, \"\xC3\xBC\" (U+00FC), is not one the game's "
                    "code stores: write \"u\" in its place (--transliterate does)",
                    "list.csv:2: box 14: character 16, \"\xE2\x80\x93\" (U+2013)," + stores()}},
        // In German, "ue"; the text then still fits box 14, which holds 25 characters.
        BrokenList{"TwoUnstorableCharactersOfAGermanRow",
                   "list.po",
                   box14In("de", "Die T\xC3\xBCr ist zu \xE2\x80\x93 leider."),
                   {"list.po:8: box 14: character 6, \"\xC3\xBC\" (U+00FC), is not one the game's "
                    "code stores: write \"ue\" in its place (--transliterate does)",
                    "list.po:8: box 14: character 16, \"\xE2\x80\x93\" (U+2013)," + stores()}},
        // German rules see the letter after "Ü"; "u" and a combining diaeresis are the one "ü".
        BrokenList{"GermanRulesInContext",
                   "list.po",
                   box14In("de_AT", "\xC3\x9C"
                                    "ber Tu\xCC\x88ren"),
                   {"list.po:8: box 14: character 1, \"\xC3\x9C\" (U+00DC), is not one the game's "
                    "code stores: write \"Ue\" in its place (--transliterate does)",
                    "list.po:8: box 14: character 7, \"u\xCC\x88\" (U+0075 U+0308), is not one "
                    "the game's code stores: write \"ue\" in its place (--transliterate does)"}},
        // With every likeness in place the text must still fit the box: "Gruess" would not fit
        // box 7 (at most 4 characters), and neither would "Gruss".
        BrokenList{"LikenessesThatWouldNotFit",
                   "list.po",
                   "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n"
                   "msgctxt \"box 7\"\nmsgid \"G7\"\nmsgstr \"Gr\xC3\xBC\xC3\x9F\"\n",
                   {"list.po:7: box 7: character 3, \"\xC3\xBC\" (U+00FC), is not one the game's "
                    "code stores; \"ue\" would stand for it, but with every such likeness the "
                    "text would have 6 characters, and the box holds at most 4",
                    "list.po:7: box 7: character 4, \"\xC3\x9F\" (U+00DF), is not one the game's "
                    "code stores; \"ss\" would stand for it, but with every such likeness the "
                    "text would have 6 characters, and the box holds at most 4"}},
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
                   "box,translation\n1,Ab\n",
                   {"list.csv:1: the header row has no \"text\" column"}},
        BrokenList{
            "CsvRowShort",
            "list.csv",
            "box,text\n1\n",
            {"list.csv:2: the row has 1 field separated by \",\", but the header row has 2"}},
        // A header row whose separator the tool does not take names it; a row that uses another
        // separator than the header row says which one it was read with.
        BrokenList{"CsvSeparatedByBars",
                   "list.csv",
                   "\nbox|text\n1|Ab\n",
                   {"list.csv:2: the header row has no \"box\" column; its names seem to be "
                    "separated by \"|\", but the tool reads only \",\", \";\" or a tab between "
                    "them"}},
        BrokenList{
            "CsvRowWithAnotherSeparator",
            "list.csv",
            "box;text\n1,Ab\n",
            {"list.csv:2: the row has 1 field separated by \";\", but the header row has 2"}},
        BrokenList{"CsvColumnsOfItsOwn",
                   "list.csv",
                   "box,text,de\n1,Ab,Cd\n",
                   {"list.csv:1: the column \"de\" is not one the tool reads (" + columns() + ")"}},
        BrokenList{"CsvReadOnlyColumnsChanged",
                   "list.csv",
                   "box,position,bytes,limit,frame,text\n"
                   "7,311966,5,9,top,Ab\n"
                   "3,311936,7,6,top,Cd\n"
                   "36,1,1,1,top,Ef\n",
                   {"list.csv:2: box 7: the limit column holds \"9\" where the export wrote \"4\": "
                    "change only the text and translation columns",
                    "list.csv:3: box 3: the bytes column holds \"7\" where the export wrote \"6\": "
                    "change only the text and translation columns",
                    "list.csv:3: box 3: the frame column holds \"top\" where the export wrote "
                    "\"Setup\": change only the text and translation columns",
                    "list.csv:4: box 36: no such box (the boxes are 1 to 35)"}},
        // "757E74" opened as a number and saved again; a byte too few.
        BrokenList{"CsvHexNoLongerTheBytes",
                   "list.csv",
                   "box,text,hex\n7,Ab,7.57E+076\n7,Ab,77670000\n",
                   {"list.csv:2: box 7: the hex column no longer holds the bytes that were "
                    "exported (a spreadsheet may have turned it into a number): export again, or "
                    "open every column as text",
                    "list.csv:3: box 7: the hex column no longer holds the bytes that were "
                    "exported (a spreadsheet may have turned it into a number): export again, or "
                    "open every column as text",
                    "list.csv:3: box 7: the box is listed twice, first on line 2"}},
        BrokenList{"CsvImageColumnsDisagreeOrSpoilt",
                   "list.csv",
                   "box,text,image_size,image_crc32\n"
                   "1,Ab,524288,0A1B2C3D\n"
                   "2,Cd,524288,0A1B2C3E\n"
                   "3,Ef,524288,1.2E+49\n"
                   "4,Gh,,0A1B2C3D\n",
                   {"list.csv:3: box 2: the image columns record another image than line 2 does: "
                    "every row of an export records the image it was exported from",
                    "list.csv:4: box 3: the image_crc32 column holds \"1.2E+49\" where the "
                    "image's CRC32, 8 hex digits, belongs (a spreadsheet may have turned it into "
                    "a number): export again, or open every column as text",
                    "list.csv:5: box 4: the image_size column holds \"\" where the image's size "
                    "in bytes belongs (a spreadsheet may have turned it into a number): export "
                    "again, or open every column as text"}},
        BrokenList{"CsvHalfTheImage",
                   "list.csv",
                   "box,text,image_size\n1,Ab,524288\n",
                   {"list.csv:1: the header row has an \"image_size\" column but no "
                    "\"image_crc32\""}},
        // Without a translation column an empty cell is a text nobody wrote, never an empty field.
        BrokenList{"CsvTextLeftEmpty",
                   "list.csv",
                   "box,text\n1,\n2,Ab\n",
                   {"list.csv:2: box 1: the text is left empty; to empty a field, write _"}},
        BrokenList{"NulCharacter",
                   "list.csv",
                   std::string("box,text\n1,A\0b\n", 15),
                   {"list.csv:2: the file holds a NUL character (a zero byte), which no text may "
                    "hold"}},
        BrokenList{"PoEntryWithoutContext",
                   "list.po",
                   "msgid \"Ab\"\nmsgstr \"Cd\"\n",
                   {"list.po:2: the entry has no context (msgctxt \"box N\") naming its box"}},
        BrokenList{"PoContextNamingNoBox",
                   "list.po",
                   "msgctxt \"title\"\nmsgid \"Ab\"\nmsgstr \"\"\n",
                   {"list.po:3: the context \"title\" names no box; it should be \"box N\""}},
        BrokenList{"PoContextNotExactlyBoxN",
                   "list.po",
                   "msgctxt \"box 07\"\nmsgid \"Ab\"\nmsgstr \"\"\n\n"
                   "msgctxt \"box 7 \"\nmsgid \"Ab\"\nmsgstr \"\"\n\n"
                   "msgctxt \"Box 7\"\nmsgid \"Ab\"\nmsgstr \"\"\n",
                   {"list.po:3: the context \"box 07\" names no box; it should be \"box N\"",
                    "list.po:7: the context \"box 7 \" names no box; it should be \"box N\"",
                    "list.po:11: the context \"Box 7\" names no box; it should be \"box N\""}},
        // libgettextpo would end the string at the NUL and hand over "a" or "box 1".
        BrokenList{"PoNulInATranslation",
                   "list.po",
                   "msgctxt \"box 1\"\nmsgid \"Ab\"\nmsgstr \"a\\0bcd\"\n",
                   {"list.po:3: a string holds a NUL character (\\0), which no text may hold"}},
        BrokenList{"PoNulInAContext",
                   "list.po",
                   "msgctxt \"box 1\\x00 but not\"\nmsgid \"Ab\"\nmsgstr \"\"\n",
                   {"list.po:1: a string holds a NUL character (\\0), which no text may hold"}},
        BrokenList{"PoCharsetOtherThanUtf8",
                   "list.po",
                   "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=KOI-NOPE\\n\"\n\n"
                   "msgctxt \"box 1\"\nmsgid \"Ab\"\nmsgstr \"\"\n",
                   {"list.po:2: the header names the character set \"KOI-NOPE\", but the tool "
                    "reads only UTF-8"}},
        BrokenList{"PoImageHeaderSpoilt",
                   "list.po",
                   "msgid \"\"\nmsgstr \"\"\n\"X-Image-Size: 524288\\n\"\n"
                   "\"X-Image-CRC32: 0A1B2C3\\n\"\n",
                   {"list.po:2: the header's X-Image-CRC32 holds \"0A1B2C3\" where the image's "
                    "CRC32, 8 hex digits, belongs: export again"}},
        // The source is what was exported; a new text goes into the translation. A fuzzy entry
        // is no exception.
        BrokenList{"PoSourceNoLongerTheExportedText",
                   "list.po",
                   "#. position: 311966, bytes: 5, limit: 4, frame: top, hex: 7767000000\n"
                   "msgctxt \"box 7\"\nmsgid \"zzzz\"\nmsgstr \"\"\n\n"
                   "#. hex: 736300000000\n#, fuzzy\n"
                   "msgctxt \"box 3\"\nmsgid \"C\"\nmsgstr \"Hi\"\n",
                   {"list.po:4: box 7: the source (msgid) \"zzzz\" is not the text that was "
                    "exported, \"G7\": write a new text as the translation (msgstr), and leave "
                    "the source as it was",
                    "list.po:10: box 3: the source (msgid) \"C\" is not the text that was "
                    "exported, \"C3\": write a new text as the translation (msgstr), and leave "
                    "the source as it was"}},
        BrokenList{"PoCommentChanged",
                   "list.po",
                   "#. position: 311966, bytes: 5, limit: 9, frame: top, hex: 7.57E+076\n"
                   "#. note: mine\n"
                   "msgctxt \"box 7\"\nmsgid \"G7__\"\nmsgstr \"\"\n",
                   {"list.po:5: box 7: the comment's limit holds \"9\" where the export wrote "
                    "\"4\": change only the translation (msgstr)",
                    "list.po:5: box 7: the comment's hex no longer holds the bytes that were "
                    "exported: export again",
                    "list.po:5: box 7: the comment \"note: mine\" is not one the tool reads (it "
                    "writes position, bytes, limit, frame and hex, each as \"name: value\")"}},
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
        BrokenList{
            "JsonSyntax",
            "list.json",
            "{\"fields\": [\n  {\"box\": 1, \"text\": \"Ab\"},\n]}",
            {"list.json:3: a value belongs here: a string, a number, an object, an array, true, "
             "false or null"}},
        // A reader that keeps the last of a name given twice would read the second "box".
        BrokenList{"JsonKeyGivenTwice",
                   "list.json",
                   "{\"fields\": [{\"box\": 3,\n  \"box\": 4, \"text\": \"abc\"}]}",
                   {"list.json:2: the object names the member \"box\" twice"}},
        BrokenList{"JsonSecondFieldsArray",
                   "list.json",
                   "{\"fields\": [{\"box\": 3, \"text\": \"abc\"}],\n \"fields\": []}",
                   {"list.json:2: the object names the member \"fields\" twice"}},
        BrokenList{"JsonMembersOfItsOwn",
                   "list.json",
                   "{\"fields\": [\n{\"box\": 1, \"text\": \"Ab\",\n \"note\": \"x\"}],\n"
                   " \"by\": \"me\"}",
                   {"list.json:3: box 1: the member \"note\" is not one the tool reads (" +
                        members() + ")",
                    "list.json:4: the member \"by\" is not one the tool reads (fields, "
                    "image_size and image_crc32)"}},
        BrokenList{"JsonNulInAString",
                   "list.json",
                   R"({"fields": [{"box": 1, "text": "A1", "translation": "a\u0000bcd"}]})",
                   {"list.json:1: box 1: the string holds a NUL character (\\u0000), which no "
                    "text may hold"}},
        BrokenList{"JsonReadOnlyMembersChanged",
                   "list.json",
                   "{\"fields\": [\n"
                   "  {\"box\": 7, \"text\": \"Ab\", \"limit\": 9},\n"
                   "  {\"box\": 3, \"text\": \"Cd\", \"position\": \"311936\", \"hex\": 7577},\n"
                   "  {\"box\": 5, \"text\": \"Ef\", \"hex\": \"7565000000\"}\n"
                   "]}",
                   {"list.json:2: box 7: the limit member holds \"9\" where the export wrote "
                    "\"4\": change only the text and translation members",
                    "list.json:3: box 3: \"hex\" holds a number where a string belongs",
                    "list.json:3: box 3: \"position\" holds a string where a number belongs",
                    "list.json:4: box 5: the hex member no longer holds the bytes that were "
                    "exported: export again"}},
        BrokenList{"JsonImageSpoilt",
                   "list.json",
                   "{\"fields\": [],\n \"image_size\": \"524288\", \"image_crc32\": \"0A1B2C3D\"}",
                   {"list.json:2: \"image_size\" holds a string where a number belongs"}},
        BrokenList{"JsonHalfTheImage",
                   "list.json",
                   "{\"fields\": [], \"image_crc32\": \"0A1B2C3D\"}",
                   {"list.json:1: the object has \"image_crc32\" but no \"image_size\""}},
        BrokenList{"JsonTextLeftEmpty",
                   "list.json",
                   R"({"fields": [{"box": 1, "text": ""}]})",
                   {"list.json:1: box 1: the text is left empty; to empty a field, write _"}},
        // Past the reader's depth, whether or not the file goes on to close every array.
        BrokenList{"JsonNestedTooDeep",
                   "list.json",
                   "{\"fields\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
                   {"list.json:1: the JSON nests deeper than the reader goes"}},
        BrokenList{"JsonFollowedByMore",
                   "list.json",
                   "{\"fields\": []}\n{}\n",
                   {"list.json:2: more follows the end of the JSON value"}},
        BrokenList{"SeveralBadCsvRowsAtOnce",
                   "list.csv",
                   "box,text\n1,Ab\n40,Cd\n2,Ef\n7,Seven\n8,\xC3\xA9t\xC3\xA9\nx,Gh\n2,Ij\n",
                   {"list.csv:3: box 40: no such box (the boxes are 1 to 35)",
                    "list.csv:5: box 7: the text has 5 characters, but the box holds at most 4",
                    "list.csv:6: box 8: " + eAcute(1), "list.csv:6: box 8: " + eAcute(3),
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

// varnook-text as a user meets it: the program run as a process, its exit status, standard output
// and standard error.

#include "cli/tests/cli_test_support.h"

#include "romtext/field_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using cli::testing::Outcome;
using cli::testing::TranslatedRom;

// In a case's arguments and expected output, {image} and {dir} stand for the test's image and its
// folder.
struct ProgramCase {
    // Also the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    std::string name;
    std::vector<std::string> arguments;
    int status;
    std::string out; // the whole standard output; "*" for any that holds every piece of outHolds
    std::vector<std::string> outHolds;
    std::string err; // likewise for standard error and errHolds
    std::vector<std::string> errHolds;
};

// Names the case in test output.
void PrintTo(const ProgramCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

// Each case gets an image and a folder of its own, since gtest builds the fixture anew for each
// test. The cases themselves are built before their images exist, so they can name paths only by
// the placeholders that filledIn() replaces at run time.
class Program : public ::testing::TestWithParam<ProgramCase> {
protected:
    void SetUp() override {
        cli::testing::writeText(m_rom.dir() / "bad.csv", "box,text\n36,Hi\n");
        // Both rows are valid and differ from the image, which makes the "2 fields would change"
        // of the dry runs.
        cli::testing::writeText(m_rom.dir() / "edits.csv", "box,text\n2,Ab\n4,Cd\n");
    }

    [[nodiscard]] std::string filledIn(std::string text) const {
        return cli::testing::filledIn(std::move(text),
                                      {{"{image}", m_rom.path()}, {"{dir}", m_rom.dir().string()}});
    }

    // Compares the stream exactly unless whole is "*"; then each piece must occur somewhere in it,
    // in whatever order. An empty whole therefore demands silence, as on standard error for Help,
    // and pieces given beside an exact text are not looked at.
    void expectOutput(const std::string &whole, const std::vector<std::string> &pieces,
                      const std::string &got, const std::string &stream) const {
        if (whole != "*") {
            EXPECT_EQ(got, filledIn(whole)) << stream;
            return;
        }
        for (const std::string &piece : pieces)
            EXPECT_NE(got.find(filledIn(piece)), std::string::npos) << stream << ": " << got;
    }

    TranslatedRom m_rom;
};

TEST_P(Program, ExitsAndSpeaksAsDocumented) {
    // Taken before the run and compared after it, so that a dry run or a refused import that
    // changed even one byte is caught.
    const auto before = m_rom.bytes();
    std::vector<std::string> arguments;
    for (const std::string &argument : GetParam().arguments)
        arguments.push_back(filledIn(argument));
    const Outcome run = cli::testing::runProcess(m_rom.dir(), arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    expectOutput(GetParam().out, GetParam().outHolds, run.out, "standard output");
    expectOutput(GetParam().err, GetParam().errHolds, run.err, "standard error");
    EXPECT_EQ(m_rom.bytes(), before) << "no case here may change the image";
}

// In the cases run through sh, this comes after the script, and sh -c takes the first argument
// after the script as $0; `exec "$0"` therefore runs the program in the shell's place, under the
// redirection or limit the script has set up.
constexpr const char *Tool = VARNOOK_TEXT;

// Status 2 goes with a command line the tool will not act on, status 1 with work that fails. Box
// 36 shows the difference: given to `show` as an argument it ends with 2, found in a list being
// imported with 1. Dry runs put the changes on standard output and the summary on standard error.
// Show is asked for boxes 35 and 4 and lists 4 first, so the rows do not follow the order of the
// arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, Program,
    ::testing::Values(
        ProgramCase{"Help",
                    {Tool, "--help"},
                    0,
                    "*",
                    {"export", "import", "show", "diff", "Exit status: 0 done, 1 the work failed"},
                    "",
                    {}},
        ProgramCase{"CommandHelp", {Tool, "import", "--help"}, 0, "*", {"--dry-run"}, "", {}},
        ProgramCase{"Version",
                    {Tool, "--version"},
                    0,
                    std::string("varnook-text ") + VARNOOK_VERSION + "\n",
                    {},
                    "",
                    {}},
        ProgramCase{"NoCommand",
                    {Tool},
                    2,
                    "",
                    {},
                    "*",
                    {"varnook-text: A subcommand is required", "--help"}},
        ProgramCase{"UnknownCommand", {Tool, "translate"}, 2, "", {}, "*", {"varnook-text: "}},
        ProgramCase{"ImportWithoutAList",
                    {Tool, "import", "{image}"},
                    2,
                    "",
                    {},
                    "*",
                    {"FILE is required"}},
        ProgramCase{"UnknownFormat",
                    {Tool, "export", "{image}", "--format", "xml"},
                    2,
                    "",
                    {},
                    "*",
                    {"xml"}},
        ProgramCase{"NoSuchBox", {Tool, "show", "{image}", "36"}, 2, "", {}, "*", {"36"}},
        ProgramCase{"ExportOverTheImage",
                    {Tool, "export", "{image}", "-o", "{dir}/./game.sfc"},
                    2,
                    "",
                    {},
                    "*",
                    {"cannot write {dir}/./game.sfc: it is the same file as {image}"}},
        ProgramCase{"BadList",
                    {Tool, "import", "{image}", "{dir}/bad.csv"},
                    1,
                    "",
                    {},
                    "{dir}/bad.csv:2: box 36: no such box (the boxes are 1 to 35)\n"
                    "varnook-text: {dir}/bad.csv: 1 problem; nothing was written to {image}\n",
                    {}},
        ProgramCase{"ListFromStandardInput",
                    {"sh", "-c", "exec \"$0\" import --dry-run {image} - < {dir}/edits.csv", Tool},
                    0,
                    "box 2: \"B2_________\" -> \"Ab\"\nbox 4: \"D4__\" -> \"Cd\"\n",
                    {},
                    "varnook-text: dry run: 2 fields would change in {image}; nothing was "
                    "written\n",
                    {}},
        ProgramCase{"BadListFromStandardInput",
                    {"sh", "-c", "exec \"$0\" import {image} - < {dir}/bad.csv", Tool},
                    1,
                    "",
                    {},
                    "standard input:2: box 36: no such box (the boxes are 1 to 35)\n"
                    "varnook-text: standard input: 1 problem; nothing was written to {image}\n",
                    {}},
        ProgramCase{"LanguageNotACode",
                    {Tool, "export", "{image}", "--format", "po", "--language", "German"},
                    2,
                    "",
                    {},
                    "*",
                    {"--language", "two or three lower-case letters"}},
        ProgramCase{
            "TranslatorOverTwoLines",
            {Tool, "export", "{image}", "--format", "po", "--translator", "Jo\nLanguage: fr"},
            2,
            "",
            {},
            "*",
            {"--translator", "one line"}},
        ProgramCase{"LanguageForACsvExport",
                    {Tool, "export", "{image}", "--language", "de"},
                    2,
                    "",
                    {},
                    "varnook-text: --language and --translator fill in a PO catalogue's header; "
                    "CSV and JSON have no place for them\n",
                    {}},
        ProgramCase{"MissingList",
                    {Tool, "import", "{image}", "{dir}/none.csv"},
                    1,
                    "",
                    {},
                    "varnook-text: cannot read {dir}/none.csv: No such file or directory\n",
                    {}},
        ProgramCase{"BadImage",
                    {Tool, "show", "{dir}/gone.sfc"},
                    1,
                    "",
                    {},
                    "varnook-text: cannot open {dir}/gone.sfc for reading: No such file or "
                    "directory.\n",
                    {}},
        // The kernel's own limit: 100 blocks of 512 bytes end before the first field.
        ProgramCase{
            "FileSizeLimit",
            {"sh", "-c", "ulimit -f 100 && exec \"$0\" import {image} {dir}/edits.csv", Tool},
            1,
            "",
            {},
            "varnook-text: this process may not write past byte 51200 of a file (its file-size "
            "limit, ulimit -f), but box 2 of {image} reaches position 311935. Nothing was "
            "written.\n",
            {}},
        ProgramCase{"DryRun",
                    {Tool, "import", "--dry-run", "{image}", "{dir}/edits.csv"},
                    0,
                    "box 2: \"B2_________\" -> \"Ab\"\nbox 4: \"D4__\" -> \"Cd\"\n",
                    {},
                    "varnook-text: dry run: 2 fields would change in {image}; nothing was "
                    "written\n",
                    {}},
        ProgramCase{"Show",
                    {Tool, "show", "{image}", "35", "4"},
                    0,
                    "box  position  bytes  limit  frame   text    hex\n"
                    "  4    311943      6      6  Setup   \"D4__\"  74EE64FF0000\n"
                    " 35    312538      4      4  bottom  \"i35_\"  99636500\n",
                    {},
                    "",
                    {}}),
    [](const auto &testCase) { return testCase.param.name; });

// An export's options and how its list must start. The beginning is enough to tell the formats
// apart: a quoted column name for CSV, msgid for PO, a brace for JSON.
struct ExportCase {
    std::string name;
    std::vector<std::string> options; // after "export IMAGE"; {out} names the -o file
    std::string start;                // how the export begins
};

// Names the case in test output.
void PrintTo(const ExportCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class ExportFormat : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportFormat, IsTheOneAskedForOrNamedByTheOutputsExtension) {
    const TranslatedRom rom;
    std::string output;
    std::vector<std::string> arguments{"export", rom.path()};
    for (const std::string &option : GetParam().options) {
        // "{out}" is five characters long, so substr(5) leaves the extension: "{out}.po" becomes
        // fields.po in the image's folder. An output left empty means that the list is expected on
        // standard output.
        if (option.starts_with("{out}")) {
            output = (rom.dir() / ("fields" + option.substr(5))).string();
            arguments.push_back(output);
        } else {
            arguments.push_back(option);
        }
    }
    const Outcome run = cli::testing::runTool(arguments);
    // Without a successful run there may be no file for readText() to read, so the test stops
    // here.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string written = output.empty() ? run.out : cli::testing::readText(output);
    EXPECT_TRUE(written.starts_with(GetParam().start)) << written.substr(0, 80);
    // With -o the list belongs in the file, and nothing of it may appear on standard output.
    if (!output.empty()) {
        EXPECT_EQ(run.out, "");
    }
}

// Two cases settle what the others leave open: .txt names no format and falls back to CSV, and
// --format json with fields.csv gives JSON, so the option wins over the extension.
INSTANTIATE_TEST_SUITE_P(
    Choices, ExportFormat,
    ::testing::Values(ExportCase{"StandardOutputIsCsv", {}, "\"box\",\"position\","},
                      ExportCase{"PoByExtension", {"-o", "{out}.po"}, "msgid \"\"\nmsgstr \"\"\n"},
                      ExportCase{"JsonByExtension", {"-o", "{out}.json"}, "{\n"},
                      ExportCase{"CsvForAnyOtherExtension", {"-o", "{out}.txt"}, "\"box\","},
                      ExportCase{
                          "FormatOverExtension", {"--format", "json", "-o", "{out}.csv"}, "{\n"},
                      ExportCase{"FormatToStandardOutput", {"--format", "po"}, "msgid \"\""}),
    [](const auto &testCase) { return testCase.param.name; });

// The real file system, except that reads of the image past its fields fail, as a bad sector
// would fail them: the fields read, the image's CRC32 cannot be had.
class UnreadableTail final : public romtext::testing::ForwardingFileAccess {
public:
    // Keeps to the contract of POSIX pread: a failure returns -1 and errno says why. Where a read
    // starts decides whether it fails; reads that start among the fields go through to the real
    // file, so the export gets as far as the image's CRC32.
    ssize_t pread(int fd, void *buffer, std::size_t count, off_t offset) override {
        if (offset > romtext::FieldTable.back().lastPosition()) {
            // The reason has to be in errno, since the message the test expects ends in its text,
            // "Input/output error".
            errno = EIO;
            return -1;
        }
        return ForwardingFileAccess::pread(fd, buffer, count, offset);
    }
};

TEST(Export, AnImageThatDoesNotReadWholeIsReportedAndNoListIsWritten) {
    const TranslatedRom rom;
    const std::string list = (rom.dir() / "fields.csv").string();
    UnreadableTail files;
    const Outcome run = cli::testing::runTool({"export", rom.path(), "-o", list}, files);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "varnook-text: cannot read " + rom.path() + ": Input/output error.\n");
    // The failure comes after the fields have been read, when a list could already have been
    // begun; not even a part of one may remain.
    EXPECT_FALSE(std::filesystem::exists(list));
}

// Changes three places in one of two images that start alike, and expects exactly those three
// boxes to be reported, in table order.
TEST(Diff, NamesTheFieldsWhoseBytesDifferWithTheirTextsOrBytes) {
    const TranslatedRom original;
    const TranslatedRom patched;
    // The table counts from 0 and the boxes from 1: at(1) is box 2, at(6) box 7 and at(23) box 24.
    const romtext::FieldSpec &row2 = romtext::FieldTable.at(1);
    // Encoded to 11 bytes, the new text replaces the whole field: "Ab" and nine blanks, which the
    // output shows as underscores.
    patched.put(static_cast<std::size_t>(row2.firstPosition), romtext::testing::encoded("Ab", 11));
    // The byte box 6 shares with box 7 is box 7's: a change of it is box 7's alone.
    patched.put(static_cast<std::size_t>(romtext::FieldTable.at(6).firstPosition),
                romtext::testing::encoded("Z", 1));
    // A byte no box shows: the texts agree, the bytes do not.
    patched.put(static_cast<std::size_t>(romtext::FieldTable.at(23).lastPosition()), {0xEE});

    const Outcome run = cli::testing::runTool({"diff", original.path(), patched.path()});
    // Differences are a result and not a failure: the status is 0 here, where the Unix diff would
    // give 1.
    EXPECT_EQ(run.status, 0) << run.err;
    std::string unshown;
    // Box 24 is 40 bytes long: three for "X24", these 36 that hold FD, and the last, FD in one
    // image and EE in the other. The texts agree, so the bytes are printed to tell the two apart.
    for (int i = 0; i < 36; ++i)
        unshown += "FD";
    EXPECT_EQ(run.out, "box 2: \"B2_________\" -> \"Ab_________\"\n"
                       "box 7: \"G7__\" -> \"Z7__\"\n"
                       "box 24: \"X24\", bytes 886264" +
                           unshown + "FD -> 886264" + unshown + "EE\n");
    EXPECT_EQ(run.err, "");
    // The same image on both sides must give no line at all.
    EXPECT_EQ(cli::testing::runTool({"diff", original.path(), original.path()}).out, "");
}

} // namespace

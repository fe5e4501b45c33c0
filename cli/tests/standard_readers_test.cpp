// The exports opened by readers that are not the tool's own: Python's csv and json modules, and
// gettext's msgfmt and msgcat.

#include "cli/tests/cli_test_support.h"

#include "cli/field_rows.h"

#include "romtext/box_table.h"

#include <gtest/gtest.h>

namespace {

using namespace cli;
using cli::testing::runProcess;
using cli::testing::TranslatedRom;

struct ForeignReader {
    std::string format;
    std::string script; // prints the file's cells a row a line, "|" between them
};

// Names the case in test output.
void PrintTo(const ForeignReader &testCase, std::ostream *out) {
    *out << testCase.format;
}

class ReadElsewhere : public ::testing::TestWithParam<ForeignReader> {};

TEST_P(ReadElsewhere, GivesEveryCellOfTheExport) {
    const TranslatedRom rom;
    const std::string list = (rom.dir() / ("fields." + GetParam().format)).string();
    ASSERT_EQ(cli::testing::runTool({"export", rom.path(), "-o", list}).status, 0);

    std::string names;
    std::string expected;
    for (const Column &column : Columns())
        names += (names.empty() ? "" : "|") + std::string(column.name);
    expected = names + "\n";
    const auto rows = cli::testing::rowsOf(rom.path());
    for (const FieldRow &row : rows) {
        std::string line;
        for (const Column &column : Columns())
            line += (line.empty() ? "" : "|") + CellText(column.cell(row));
        expected += line + "\n";
    }

    const auto run = runProcess(rom.dir(), {"python3", "-c", GetParam().script, list, names});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Python, ReadElsewhere,
    ::testing::Values(ForeignReader{"csv",
                                    "import csv, sys\n"
                                    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                    "    for row in csv.reader(f, strict=True):\n"
                                    "        print('|'.join(row))\n"},
                      ForeignReader{"json",
                                    "import json, sys\n"
                                    "names = sys.argv[2].split('|')\n"
                                    "print('|'.join(names))\n"
                                    "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                    "    for field in json.load(f)['fields']:\n"
                                    "        print('|'.join(str(field[n]) for n in names))\n"}),
    [](const auto &testCase) { return testCase.param.format; });

class GettextTools : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(cli::testing::runTool({"export", m_rom.path(), "-o", m_po}).status, 0);
    }

    TranslatedRom m_rom;
    std::string m_po = (m_rom.dir() / "fields.po").string();
};

TEST_F(GettextTools, MsgfmtFindsNoErrorInTheCatalogue) {
    const auto run = runProcess(m_rom.dir(), {"msgfmt", "--check", "-o", "/dev/null", m_po});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(GettextTools, ACatalogueRewrittenByMsgcatImportsWithoutAChange) {
    const std::string rewritten = (m_rom.dir() / "rewritten.po").string();
    ASSERT_EQ(runProcess(m_rom.dir(), {"msgcat", "--no-wrap", "-o", rewritten, m_po}).status, 0);
    cli::testing::CountingFileAccess files;
    const auto run = cli::testing::runTool({"import", m_rom.path(), rewritten}, files);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files.writes(), 0);
}

TEST_F(GettextTools, EveryEntryCarriesItsBoxsLimitAsAMaxLengthFlag) {
    const std::string catalogue = cli::testing::readText(m_po);
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const std::string entry =
            "#, max-length:" + std::to_string(romtext::BoxTable.at(row).limit) +
            "\nmsgctxt \"box " + std::to_string(romtext::BoxNumber(row)) + "\"\n";
        EXPECT_NE(catalogue.find(entry), std::string::npos) << entry;
    }
}

} // namespace

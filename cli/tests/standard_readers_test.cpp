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

// Every script is given the list, the image and the columns of a row ("box|position|...") and
// prints first the image's size and CRC32 as it computes them, then the names of the row's
// cells, then each row's cells, a row a line, "|" between them.
struct ForeignReader {
    std::string format;
    std::string script;
};

// Names the case in test output.
void PrintTo(const ForeignReader &testCase, std::ostream *out) {
    *out << testCase.format;
}

class ReadElsewhere : public ::testing::TestWithParam<ForeignReader> {};

TEST_P(ReadElsewhere, GivesEveryCellOfTheExportAndTheImagesSizeAndCrc32) {
    const TranslatedRom rom;
    const std::string list = (rom.dir() / ("fields." + GetParam().format)).string();
    ASSERT_EQ(cli::testing::runTool({"export", rom.path(), "-o", list}).status, 0);

    const std::string names =
        "box|position|bytes|limit|frame|text|translation|hex|image_size|image_crc32";
    const auto run =
        runProcess(rom.dir(), {"python3", "-c", GetParam().script, list, rom.path(), names});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string image = run.out.substr(0, run.out.find('\n'));
    std::string expected = image + "\n" + names + "\n";
    const auto rows = cli::testing::rowsOf(rom.path());
    for (const FieldRow &row : rows) {
        std::string line;
        for (const Column &column : Columns()) {
            // The text is the one the image's field starts with: its padding is left out.
            line +=
                (line.empty() ? "" : "|") + (column.name == "text" ? TranslatedRom::textOf(row.row)
                                                                   : CellText(column.cell(row)));
            if (column.name == "text")
                line += "|";
        }
        expected += line;
        expected += "|" + image + "\n";
    }
    EXPECT_EQ(run.out, expected);
}

// How each script starts: the image's size and CRC32 by Python's own zlib.
constexpr std::string_view ImageLine = "import sys, zlib\n"
                                       "data = open(sys.argv[2], 'rb').read()\n"
                                       "image = '%d|%08X' % (len(data), zlib.crc32(data))\n"
                                       "print(image)\n";

INSTANTIATE_TEST_SUITE_P(
    Python, ReadElsewhere,
    ::testing::Values(
        ForeignReader{"csv", std::string(ImageLine) +
                                 "import csv\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    for row in csv.reader(f, strict=True):\n"
                                 "        print('|'.join(row))\n"},
        // The image beside the rows, and nothing else in the object or an entry.
        ForeignReader{"json", std::string(ImageLine) +
                                  "import json\n"
                                  "names = sys.argv[3].split('|')\n"
                                  "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                  "    root = json.load(f)\n"
                                  "assert sorted(root) == ['fields', 'image_crc32', "
                                  "'image_size']\n"
                                  "recorded = '%d|%s' % (root['image_size'], root['image_crc32'])\n"
                                  "print('|'.join(names))\n"
                                  "for field in root['fields']:\n"
                                  "    assert sorted(field) == sorted(names[:-2])\n"
                                  "    print('|'.join(str(field[n]) for n in names[:-2]) + "
                                  "'|' + recorded)\n"}),
    [](const auto &testCase) { return testCase.param.format; });

class GettextTools : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(cli::testing::runTool({"export", m_rom.path(), "-o", m_po}).status, 0);
    }

    TranslatedRom m_rom;
    std::string m_po = (m_rom.dir() / "fields.po").string();
};

// msgcat rewraps long strings at 79 columns unless told not to; either way the entries, their
// comments and the header read as they were.
TEST_F(GettextTools, ACatalogueRewrittenByMsgcatImportsWithoutAChange) {
    const std::string rewritten = (m_rom.dir() / "rewritten.po").string();
    for (const std::string wrapping : {"--no-wrap", "--width=79"}) {
        ASSERT_EQ(runProcess(m_rom.dir(), {"msgcat", wrapping, "-o", rewritten, m_po}).status, 0);
        cli::testing::CountingFileAccess files;
        const auto run = cli::testing::runTool({"import", m_rom.path(), rewritten}, files);
        EXPECT_EQ(run.status, 0) << wrapping << ": " << run.err;
        EXPECT_EQ(run.out, "") << wrapping;
        EXPECT_EQ(files.writes(), 0) << wrapping;
    }
}

// msgexec hands each entry's context and source to a command of its own; the header has neither.
TEST_F(GettextTools, EachSourceIsTheFieldsTextWithoutItsPadding) {
    const std::string print =
        R"(printf '%s|%s\n' "${MSGEXEC_MSGCTXT-none}" "$MSGEXEC_MSGID"; cat >/dev/null)";
    const auto run = runProcess(m_rom.dir(), {"msgexec", "-i", m_po, "sh", "-c", print});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = "none|\n";
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        expected += "box " + std::to_string(romtext::BoxNumber(row)) + "|" +
                    TranslatedRom::textOf(row) + "\n";
    }
    EXPECT_EQ(run.out, expected);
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

struct HeaderCase {
    std::string name;
    std::vector<std::string> options; // after "export IMAGE -o FILE"
    std::string fields;               // Language|Last-Translator|Language-Team as Python reads them
};

// Names the case in test output.
void PrintTo(const HeaderCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class PoHeader : public ::testing::TestWithParam<HeaderCase> {};

// msgfmt's --check takes in --check-header, which warns of every header field a catalogue lacks
// or leaves at gettext's placeholder; Python's gettext module then reads the header of the
// compiled catalogue.
TEST_P(PoHeader, MsgfmtFindsNothingToWarnOfAndPythonsGettextReadsEveryField) {
    const TranslatedRom rom;
    const std::string po = (rom.dir() / "fields.po").string();
    const std::string mo = (rom.dir() / "fields.mo").string();
    std::vector<std::string> arguments{"export", rom.path(), "-o", po};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    ASSERT_EQ(cli::testing::runTool(arguments).status, 0);

    const auto checked = runProcess(rom.dir(), {"msgfmt", "--check", "-o", mo, po});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.err, "");
    const auto read =
        runProcess(rom.dir(), {"python3", "-c",
                               "import gettext, sys, time, zlib\n"
                               "with open(sys.argv[1], 'rb') as f:\n"
                               "    info = gettext.GNUTranslations(f).info()\n"
                               "data = open(sys.argv[2], 'rb').read()\n"
                               "assert info['x-image-size'] == str(len(data)), info\n"
                               "assert info['x-image-crc32'] == '%08X' % zlib.crc32(data), info\n"
                               "time.strptime(info['po-revision-date'], '%Y-%m-%d %H:%M%z')\n"
                               "print('|'.join([info['language'], info['last-translator'], "
                               "info['language-team']]))\n",
                               mo, rom.path()});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, GetParam().fields + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, PoHeader,
    ::testing::Values(
        HeaderCase{"NoneGiven", {}, "und|Automatically generated|none"},
        HeaderCase{"LanguageAndTranslator",
                   {"--language", "de", "--translator", "J\xC3\xBCrgen <j@example.org>"},
                   "de|J\xC3\xBCrgen <j@example.org>|none"},
        HeaderCase{
            "LanguageWithCountry", {"--language", "pt_BR"}, "pt_BR|Automatically generated|none"}),
    [](const auto &testCase) { return testCase.param.name; });

} // namespace

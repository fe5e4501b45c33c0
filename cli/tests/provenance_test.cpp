// An export imported again after the image has moved on: the export is the base of a three-way
// merge, the image one side, the list's new texts the other. A row whose field changed since the
// export and whose new text would overwrite that change is refused, every such row named, and
// nothing is written; an untranslated row never writes its exported text back.

#include "cli/tests/cli_test_support.h"

#include "romtext/field_table.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <iomanip>
#include <map>
#include <sstream>
#include <tuple>

namespace {

using cli::testing::CountingFileAccess;
using cli::testing::Outcome;
using cli::testing::TranslatedRom;
using Bytes = std::vector<std::uint8_t>;

// What happened to the image between the export and the import.
enum class Since {
    Nothing,
    AnotherImage, // the list is imported into another image, whose every field differs
    Box5Changed,  // box 5 was given a text of its own
    Imported,     // the same list was imported once already
};

// How the rows a case does not translate stand in the list.
enum class Untranslated {
    Blank,   // as exported: an empty translation
    Missing, // no translation at all: CSV and JSON without the column or member, PO entries
             // marked fuzzy with a translation that awaits review
};

struct ProvenanceCase {
    std::string name;
    Since since;
    Untranslated untranslated;
    std::map<std::size_t, std::string> translations; // by table row
    std::vector<std::string> options;                // after "import IMAGE LIST"
    int status;
    std::string out;
    // Standard error, a line each; a line about the list without "LIST:LINE: ", which differs
    // between the formats. {image} and {list} stand for their paths, {crc} for the image's CRC32
    // and {exported} for the CRC32 of the image the list was exported from.
    std::vector<std::string> err;
    std::map<std::size_t, std::string> written; // the rows the import writes, by their texts
};

// Names the case in test output.
void PrintTo(const ProvenanceCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

using Param = std::tuple<std::string, ProvenanceCase>; // the format, then the case

class Provenance : public ::testing::TestWithParam<Param> {
protected:
    [[nodiscard]] const std::string &format() const { return std::get<0>(GetParam()); }
    [[nodiscard]] const ProvenanceCase &testCase() const { return std::get<1>(GetParam()); }

    [[nodiscard]] std::string listPath() const {
        return (m_rom.dir() / ("fields." + format())).string();
    }

    // The export, with the case's translations filled in and its untranslated rows as it says.
    // Without a translation column or member, a new text stands in the text's place.
    [[nodiscard]] std::string translatedExport() const {
        const Outcome exported =
            cli::testing::runTool({"export", m_rom.path(), "--format", format()});
        EXPECT_EQ(exported.status, 0) << exported.err;
        std::string list = exported.out;
        const bool missing = testCase().untranslated == Untranslated::Missing;
        for (const auto &[row, text] : testCase().translations) {
            const std::string source = "\"" + TranslatedRom::textOf(row) + "\"";
            if (missing && format() != "po")
                list.replace(list.find(source), source.size(), "\"" + text + "\"");
            else
                cli::testing::fillTranslation(list, TranslatedRom::textOf(row), text);
        }
        return missing ? withoutTranslations(list) : list;
    }

    // The list with no translation: in a PO catalogue each empty one filled in and marked fuzzy.
    [[nodiscard]] std::string withoutTranslations(const std::string &list) const {
        if (format() == "po")
            return fuzzyTranslations(list);
        if (format() == "json") {
            const std::string member = "\",\n      \"translation\": \"\"";
            std::string without = list;
            for (std::size_t at = without.find(member); at != std::string::npos;
                 at = without.find(member, at))
                without.replace(at, member.size(), "\"");
            return without;
        }
        // Every CSV field is quoted and no text holds a quote: the translation is the seventh.
        std::istringstream lines(list);
        std::string without;
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            for (std::size_t at = 0; at != std::string::npos;) {
                const std::size_t next = line.find("\",\"", at);
                fields.push_back(line.substr(at, next == std::string::npos ? next : next + 1 - at));
                at = next == std::string::npos ? next : next + 2;
            }
            EXPECT_TRUE(fields.at(6) == "\"translation\"" || fields.at(6) == "\"\"") << line;
            if (fields.at(6) != "\"translation\"" && fields.at(6) != "\"\"")
                return list;
            fields.erase(fields.begin() + 6);
            for (std::size_t i = 0; i < fields.size(); ++i)
                without += (i == 0 ? "" : ",") + fields[i];
            without += "\n";
        }
        return without;
    }

    // Each entry with an empty translation given one that awaits review: the flags line that
    // leads the entry gains "fuzzy". The header's translation goes on over lines of its own.
    static std::string fuzzyTranslations(const std::string &list) {
        std::vector<std::string> lines;
        std::istringstream stream(list);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        std::size_t flags = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with("#, "))
                flags = i;
            const bool continued = i + 1 < lines.size() && lines[i + 1].starts_with('"');
            if (lines[i] == "msgstr \"\"" && !continued && flags != 0) {
                lines[i] = "msgstr \"Maybe\"";
                lines[flags].insert(3, "fuzzy, ");
            }
        }
        std::string fuzzy;
        for (const std::string &line : lines)
            fuzzy += line + "\n";
        return fuzzy;
    }

    // What happened since the export.
    void moveOn(const std::string &list) const {
        switch (testCase().since) {
        case Since::Nothing:
            return;
        case Since::AnotherImage:
            for (std::size_t row = 0; row < romtext::FieldCount; ++row)
                m_rom.putField(row, "9" + std::to_string(row + 1));
            return;
        case Since::Box5Changed:
            m_rom.putField(4, "Mine");
            return;
        case Since::Imported:
            ASSERT_EQ(cli::testing::runTool({"import", m_rom.path(), list}).status, 0);
            return;
        }
    }

    [[nodiscard]] std::string filledIn(std::string line, std::uint32_t exported) const {
        const auto crcText = [](std::uint32_t crc) {
            std::ostringstream text;
            text << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << crc;
            return text.str();
        };
        const Bytes now = m_rom.bytes();
        const auto crc =
            static_cast<std::uint32_t>(::crc32(0, now.data(), static_cast<uInt>(now.size())));
        return cli::testing::filledIn(std::move(line), {{"{image}", m_rom.path()},
                                                        {"{list}", listPath()},
                                                        {"{crc}", crcText(crc)},
                                                        {"{exported}", crcText(exported)}});
    }

    // Standard error a line each, the list's name and line left out of a line about the list.
    [[nodiscard]] std::vector<std::string> errLines(const std::string &err) const {
        std::vector<std::string> lines;
        std::istringstream stream(err);
        const std::string prefix = listPath() + ":";
        for (std::string line; std::getline(stream, line);) {
            if (line.starts_with(prefix)) {
                const std::size_t end = line.find(": ", prefix.size());
                line = line.substr(end + 2);
            }
            lines.push_back(line);
        }
        return lines;
    }

    mutable TranslatedRom m_rom;
};

TEST_P(Provenance, ConflictsAreRefusedAndUntranslatedRowsNeverWriteTheirExportedText) {
    const Bytes exportedImage = m_rom.bytes();
    const auto exportedCrc = static_cast<std::uint32_t>(
        ::crc32(0, exportedImage.data(), static_cast<uInt>(exportedImage.size())));
    cli::testing::writeText(listPath(), translatedExport());
    moveOn(listPath());
    Bytes expected = m_rom.bytes();
    for (const auto &[row, text] : testCase().written) {
        const auto first = static_cast<std::size_t>(romtext::FieldTable.at(row).firstPosition);
        const Bytes owned = romtext::testing::encoded(
            text, static_cast<std::size_t>(romtext::OwnedLastIndex(row)) + 1);
        std::ranges::copy(owned, expected.begin() + static_cast<std::ptrdiff_t>(first - 1));
    }

    std::vector<std::string> arguments{"import", m_rom.path(), listPath()};
    arguments.insert(arguments.end(), testCase().options.begin(), testCase().options.end());
    CountingFileAccess files;
    const Outcome run = cli::testing::runTool(arguments, files);

    EXPECT_EQ(run.status, testCase().status) << run.err;
    EXPECT_EQ(run.out, testCase().out);
    std::vector<std::string> err;
    for (const std::string &line : testCase().err)
        err.push_back(filledIn(line, exportedCrc));
    EXPECT_EQ(errLines(run.err), err);
    EXPECT_EQ(m_rom.bytes(), expected);
    if (testCase().written.empty()) {
        EXPECT_EQ(files.writes(), 0);
    }
}

// The translations most cases give: box 3 and box 5.
std::map<std::size_t, std::string> both() {
    return {{2, "Drei"}, {4, "Cinq"}};
}

// A conflict of box 5 with the text an earlier change gave it.
constexpr std::string_view Box5Conflict =
    "box 5: the field changed in the image since the export, from "
    "\"E5\" to \"Mine\", and the list would write \"Cinq\" over it";

INSTANTIATE_TEST_SUITE_P(
    FormatsAndChanges, Provenance,
    ::testing::Combine(
        ::testing::Values("csv", "po", "json"),
        ::testing::Values(
            ProvenanceCase{"SameImage",
                           Since::Nothing,
                           Untranslated::Blank,
                           both(),
                           {},
                           0,
                           "box 3: \"C3____\" -> \"Drei\"\nbox 5: \"E5____\" -> \"Cinq\"\n",
                           {"varnook-text: wrote 2 fields to {image}"},
                           both()},
            ProvenanceCase{"SameImageTranslationsMissing",
                           Since::Nothing,
                           Untranslated::Missing,
                           {},
                           {},
                           0,
                           "",
                           {"varnook-text: no field differs from {list}; nothing was written to "
                            "{image}"},
                           {}},
            // Every field of the other image differs from the export; only the translated rows
            // conflict, and a line first says where the list most likely comes from.
            ProvenanceCase{
                "AnotherImage",
                Since::AnotherImage,
                Untranslated::Blank,
                both(),
                {},
                1,
                "",
                {"the list was most likely exported from another image: it records 524288 bytes "
                 "with CRC32 {exported}, where {image} has 524288 bytes with CRC32 {crc}",
                 "box 3: the field changed in the image since the export, from \"C3\" to \"93\", "
                 "and the list would write \"Drei\" over it",
                 "box 5: the field changed in the image since the export, from \"E5\" to \"95\", "
                 "and the list would write \"Cinq\" over it",
                 "varnook-text: 2 fields of {image} changed since {list} was exported; nothing was "
                 "written (--overwrite writes the list's texts over them)"},
                {}},
            ProvenanceCase{"AnotherImageDryRun",
                           Since::AnotherImage,
                           Untranslated::Missing,
                           {{4, "Cinq"}},
                           {"--dry-run"},
                           1,
                           "",
                           {"the list was most likely exported from another image: it records "
                            "524288 bytes with CRC32 {exported}, where {image} has 524288 bytes "
                            "with CRC32 {crc}",
                            "box 5: the field changed in the image since the export, from \"E5\" "
                            "to \"95\", and the list would write \"Cinq\" over it",
                            "varnook-text: 1 field of {image} changed since {list} was exported; "
                            "nothing was written (--overwrite writes the list's text over it)"},
                           {}},
            ProvenanceCase{"OneFieldChanged",
                           Since::Box5Changed,
                           Untranslated::Blank,
                           both(),
                           {},
                           1,
                           "",
                           {std::string(Box5Conflict),
                            "varnook-text: 1 field of {image} changed since {list} was exported; "
                            "nothing was written (--overwrite writes the list's text over it)"},
                           {}},
            ProvenanceCase{"OneFieldChangedOverwritten",
                           Since::Box5Changed,
                           Untranslated::Blank,
                           both(),
                           {"--overwrite"},
                           0,
                           "box 3: \"C3____\" -> \"Drei\"\nbox 5: \"Mine__\" -> \"Cinq\"\n",
                           {"varnook-text: wrote 2 fields to {image}"},
                           both()},
            // A stale export undoes no later work: box 5 keeps the text it was given since.
            ProvenanceCase{"OneFieldChangedAnotherTranslated",
                           Since::Box5Changed,
                           Untranslated::Blank,
                           {{2, "Drei"}},
                           {},
                           0,
                           "box 3: \"C3____\" -> \"Drei\"\n",
                           {"varnook-text: wrote 1 field to {image}"},
                           {{2, "Drei"}}},
            ProvenanceCase{"OneFieldChangedAnotherTranslatedTheRestMissing",
                           Since::Box5Changed,
                           Untranslated::Missing,
                           {{2, "Drei"}},
                           {},
                           0,
                           "box 3: \"C3____\" -> \"Drei\"\n",
                           {"varnook-text: wrote 1 field to {image}"},
                           {{2, "Drei"}}},
            // Transliterated, the new text is the exported one, which asks for no change.
            ProvenanceCase{"OneFieldChangedTransliteratedToTheExportedText",
                           Since::Box5Changed,
                           Untranslated::Missing,
                           {{4, "\xC3\x89"
                                "5"}},
                           {"--transliterate"},
                           0,
                           "",
                           {"varnook-text: no field differs from {list}; nothing was written to "
                            "{image}"},
                           {}},
            ProvenanceCase{"ImportedBefore",
                           Since::Imported,
                           Untranslated::Blank,
                           both(),
                           {},
                           0,
                           "",
                           {"varnook-text: no field differs from {list}; nothing was written to "
                            "{image}"},
                           {}})),
    [](const auto &testInfo) {
        return std::get<0>(testInfo.param) + "_" + std::get<1>(testInfo.param).name;
    });

} // namespace

namespace {

// A list that records the very image it is imported into, but other bytes for a field than the
// image holds, was changed after the export: the image did not change.
TEST(Provenance, RecordedBytesChangedInAListOfTheSameImageAreNamedAsSuch) {
    const TranslatedRom rom;
    const Outcome exported = cli::testing::runTool({"export", rom.path()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string list = exported.out;
    cli::testing::fillTranslation(list, "G7", "Hi");
    const std::size_t hex = list.find("\"7767000000\"");
    ASSERT_NE(hex, std::string::npos);
    list.replace(hex, 12, "\"7767000001\"");
    const std::string path = (rom.dir() / "fields.csv").string();
    cli::testing::writeText(path, list);
    const Bytes before = rom.bytes();

    const Outcome run = cli::testing::runTool({"import", rom.path(), path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, path +
                           ":8: box 7: the field's recorded bytes (hex) are not those the image "
                           "holds, though the list records this very image (its size and "
                           "CRC32): the list was changed after the export; export again\n"
                           "varnook-text: " +
                           path + ": 1 problem; nothing was written to " + rom.path() + "\n");
    EXPECT_EQ(rom.bytes(), before);
}

} // namespace

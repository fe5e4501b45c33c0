// Sharing a translation with varnook-text: bad patches and images refused with their messages and
// no file made, an import into a new image with the image left as it was, the patch a field list
// makes equal to the one between the image and its import, headered images refused unless asked,
// the digests that name a dump against Python's, and the code as a table file.

#include "cli/tests/cli_test_support.h"

#include "romtext/box_table.h"
#include "romtext/journal.h"
#include "romtext/tests/fault_loop.h"

#include "patches/tests/patch_builders.h"
#include "patches/tests/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace {

using cli::testing::readText;
using cli::testing::runTool;
using cli::testing::TranslatedRom;
using cli::testing::writeText;
using patches::testing::BpsBuilder;
using patches::testing::IpsBuilder;
using patches::testing::zlibCrc;
using romtext::testing::namesUnder;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using romtext::testing::bytesOf;

// Eight upper-case digits with leading zeros, the form the messages use: 0x1A2B gives 00001A2B.
// The ninth char holds the terminating null that snprintf writes.
std::string crcText(std::uint32_t crc) {
    std::array<char, 9> text{};
    static_cast<void>(std::snprintf(text.data(), text.size(), "%08X", crc));
    return text.data();
}

// A small image of no particular game and one that differs from it in a few bytes, in a folder
// of their own, and the patch between them as the formats' descriptions give it.
class BadPatches : public ::testing::Test {
protected:
    BadPatches()
        : m_image(patches::testing::randomBytes(1, 1000))
        , m_target(m_image) {
        // Flipping every bit makes bytes 10 and 11 differ from the image whatever values they had.
        m_target[10] ^= 0xFFU;
        m_target[11] ^= 0xFFU;
        patches::testing::writeFile(path("game.sfc"), m_image);
    }

    [[nodiscard]] fs::path path(std::string_view name) const { return m_dir.path() / name; }

    // The BPS patch from image to target: the bytes before the change read from the source, the
    // two new bytes, the rest read from the source.
    [[nodiscard]] Bytes bps() const {
        // The three lengths must add up to the target's size: 10 + 2 + 988 = 1000. A source read
        // takes its bytes from the offset the output has reached, so the last one goes on at byte
        // 12.
        return BpsBuilder(m_image.size(), m_target.size())
            .sourceRead(10)
            .targetRead({m_target[10], m_target[11]})
            .sourceRead(m_image.size() - 12)
            .finish(zlibCrc(m_image), zlibCrc(m_target));
    }

    // Declared first so that the folder exists before the constructor writes game.sfc into it. The
    // target must likewise stay after the image, which it is copied from.
    patches::testing::ScratchDir m_dir;
    Bytes m_image;
    Bytes m_target;
};

// The CRC32 a BPS patch stores of itself: its last 4 bytes, little-endian.
std::uint32_t storedCrc(const Bytes &patch) {
    // Byte i of the four goes to bits 8i and up, so the bytes 78 56 34 12 give 0x12345678.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < 4 && i < patch.size(); ++i)
        crc |= static_cast<std::uint32_t>(patch[patch.size() - 4 + i]) << (8U * i);
    return crc;
}

struct BadCase {
    std::string name;
    std::string patchName;
    // The patch, from the fixture's image and target; and what is applied to, if not game.sfc.
    std::function<Bytes(const Bytes &image, const Bytes &target, const Bytes &bps)> patch;
    // When empty, game.sfc stays as the fixture wrote it. Otherwise the result is written over
    // game.sfc, so the command line is the same either way.
    std::function<Bytes(const Bytes &image, const Bytes &target)> applyTo;
    // 1 where the contents of a file are refused, 2 where the command line itself is, as when the
    // output is the input.
    int status;
    // The whole of standard error, {patch}, {image} and {new} standing for the files' paths;
    // {image crc}, {target crc}, {applied crc} (of the file applied to), {patch crc} (the one the
    // patch stores) and {damaged crc} (the one its bytes have) for those CRC32s.
    std::string err;
};

void PrintTo(const BadCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

// Takes the parameter through WithParamInterface because BadPatches already derives from Test;
// TestWithParam would bring in a second Test base. BadPatches stays free of parameters for the
// plain TEST_F below.
class BadPatch : public BadPatches, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadPatch, IsRefusedWithItsMessageAndNoFileMade) {
    const BadCase &bad = GetParam();
    const Bytes valid = bps();
    // The case also gets the valid BPS patch, so it can damage one byte of it or hand it back as
    // it is.
    const Bytes patch = bad.patch(m_image, m_target, valid);
    patches::testing::writeFile(path(bad.patchName), patch);
    if (bad.applyTo)
        patches::testing::writeFile(path("game.sfc"), bad.applyTo(m_image, m_target));
    // Both snapshots come after the case's files are written and before the command runs, so any
    // later difference is the command's doing.
    const Bytes applied = bytesOf(path("game.sfc"));
    const std::set<std::string> names = namesUnder(m_dir.path());
    // Chosen by the case's name, so renaming that case means changing this line too; otherwise its
    // output would be new.sfc and no longer the input.
    const std::string newName = bad.name == "the_image_itself" ? "game.sfc" : "new.sfc";

    const auto run = runTool({"apply", path("game.sfc").string(), path(bad.patchName).string(),
                              "-o", path(newName).string()});

    std::string expected = bad.err;
    // Every value is worked out for every case, whether its message uses it or not. The last one
    // leaves off the 4 bytes of the stored CRC32, so each case's patch needs at least 4 bytes.
    const std::vector<std::pair<std::string, std::string>> fills{
        {"{patch}", path(bad.patchName).string()},
        {"{image}", path("game.sfc").string()},
        {"{new}", path(newName).string()},
        {"{image crc}", crcText(zlibCrc(m_image))},
        {"{applied crc}", crcText(zlibCrc(applied))},
        {"{target crc}", crcText(zlibCrc(m_target))},
        {"{patch crc}", crcText(storedCrc(patch))},
        {"{damaged crc}", crcText(zlibCrc(Bytes(patch.begin(), patch.end() - 4)))}};
    // The search goes on behind the inserted value, so a value is not searched for its own name.
    // The closing brace keeps {image} from matching inside {image crc}.
    for (const auto &[name, value] : fills) {
        for (std::size_t at = expected.find(name); at != std::string::npos;
             at = expected.find(name, at + value.size()))
            expected.replace(at, name.size(), value);
    }
    EXPECT_EQ(run.status, bad.status);
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
    // Compares the whole listing and not just the new file's name, so a temporary file left behind
    // fails too.
    EXPECT_EQ(namesUnder(m_dir.path()), names) << "a file was made";
    EXPECT_EQ(bytesOf(path("game.sfc")), applied);
}

// Works on its own copy, so the fixture's bytes stay as they are; at() throws for an index past
// the end. Index 1 set to 'Q' turns the magic BPS1 into BQS1.
Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

Bytes text(std::string_view bytes) {
    return {bytes.begin(), bytes.end()};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPatch,
    ::testing::Values(
        BadCase{"truncated_ips",
                "game.ips",
                [](const Bytes &, const Bytes &, const Bytes &) {
                    // The length is given because the literal holds zero bytes, at the first of
                    // which it would otherwise end. After the 5 bytes of PATCH come offset 3 and
                    // size 5, but only two bytes of data follow, so the record starting at offset
                    // 5 runs past the end.
                    return text(std::string("PATCH\x00\x00\x03\x00\x05\x01\x02", 12));
                },
                {},
                1,
                "varnook-text: {patch} is cut short: what starts at offset 5 (0x5) runs past its "
                "end. Nothing was written.\n"},
        BadCase{"ips_without_its_end",
                "game.ips",
                [](const Bytes &, const Bytes &, const Bytes &) {
                    // PATCH, a 3-byte offset, a 2-byte size, two bytes of data and EOF make 15
                    // bytes. Without the last 3 the file stops cleanly after a record, at offset
                    // 12.
                    Bytes patch = IpsBuilder().record(3, {1, 2}).finish();
                    patch.resize(patch.size() - 3);
                    return patch;
                },
                {},
                1,
                "varnook-text: {patch} is cut short: it ends at offset 12 (0xC) without the EOF "
                "that ends an IPS patch. Nothing was written.\n"},
        BadCase{
            "wrong_magic",
            "game.bps",
            [](const Bytes &, const Bytes &, const Bytes &bps) { return withByte(bps, 1, 'Q'); },
            {},
            1,
            "varnook-text: {patch} is not an IPS or BPS patch: it starts with neither PATCH "
            "nor BPS1. Nothing was written.\n"},
        BadCase{"damaged_crc",
                "game.bps",
                [](const Bytes &, const Bytes &, const Bytes &bps) {
                    // Header and sizes take 9 bytes and the first two actions one each, so byte 12
                    // is the second of the two new bytes. The patch stays well formed, and only
                    // its own CRC32 tells of the change.
                    return withByte(bps, 12, static_cast<std::uint8_t>(bps.at(12) ^ 0x40U));
                },
                {},
                1,
                "varnook-text: {patch} is damaged: it says its CRC32 is {patch crc}, but its "
                "bytes have {damaged crc}; download it again. Nothing was written.\n"},
        BadCase{"wrong_image", "game.bps",
                [](const Bytes &, const Bytes &, const Bytes &bps) { return bps; },
                [](const Bytes &image, const Bytes &) { return withByte(image, 500, 0); }, 1,
                "varnook-text: {image} is not the image this patch was made for: its CRC32 is "
                "{applied crc}, the patch needs {image crc}. Nothing was written.\n"},
        BadCase{"already_patched", "game.bps",
                [](const Bytes &, const Bytes &, const Bytes &bps) { return bps; },
                [](const Bytes &, const Bytes &target) { return target; }, 1,
                "varnook-text: {image} is already patched: its CRC32 is {target crc}, that of the "
                "image the patch makes, not {image crc}, that of the image it was made for. "
                "Nothing was written.\n"},
        BadCase{"an_offset_past_the_end",
                "game.bps",
                [](const Bytes &image, const Bytes &target, const Bytes &) {
                    // One read of 1010 bytes from an image of 1000. The patch's own CRC32 and the
                    // image's are both right, so the action alone is what gets it refused; the
                    // target's CRC32 matters to no check before that.
                    return BpsBuilder(image.size(), image.size() + 10)
                        .sourceRead(image.size() + 10)
                        .finish(zlibCrc(image), zlibCrc(target));
                },
                {},
                1,
                "varnook-text: {patch} is damaged: the action at offset 9 (0x9) would read up to "
                "offset 1010 of {image}, which has 1000 bytes. Nothing was written.\n"},
        BadCase{"larger_than_any_rom",
                "game.bps",
                [](const Bytes &image, const Bytes &, const Bytes &) {
                    // 2 GiB, twice the limit in the message. The 64-bit type keeps the shift from
                    // overflowing an int. The refusal rests on the size the patch declares, so
                    // neither the missing bytes nor the target CRC32 of 0 comes into it.
                    return BpsBuilder(image.size(), std::uint64_t{1} << 31U)
                        .sourceRead(image.size())
                        .finish(zlibCrc(image), 0);
                },
                {},
                1,
                "varnook-text: {patch} says its result has 2147483648 bytes, more than any ROM "
                "image (at most 1 GiB), and is refused. Nothing was written.\n"},
        BadCase{"the_image_itself",
                "game.bps",
                [](const Bytes &, const Bytes &, const Bytes &bps) { return bps; },
                {},
                2,
                "varnook-text: cannot write {new}: it is the same file as {image}, which this "
                "command reads; give another file.\n"}),
    [](const auto &testCase) { return testCase.param.name; });

TEST_F(BadPatches, AnIpsPatchAppliesWithoutChecksAndSaysSo) {
    patches::testing::writeFile(path("game.ips"), IpsBuilder().record(10, {1, 2}).finish());
    const auto run = runTool({"apply", path("game.sfc").string(), path("game.ips").string(), "-o",
                              path("new.sfc").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // A warning and not a refusal: the status is 0 and the text goes to standard error.
    EXPECT_NE(run.err.find("an IPS patch carries no checksums, so nothing showed that " +
                           path("game.sfc").string() + " is the image it was made for"),
              std::string::npos)
        << run.err;
}

// A synthetic image, the field list that edits it, and the paths the commands write.
class Translation : public ::testing::Test {
protected:
    // The paths come from m_rom, a member and so already built when this body runs. Three boxes
    // and two columns are enough for a list; it need not come from an export.
    Translation() { writeText(list(), "box,text\n2,Ab\n4,Cd\n14,Translated\n"); }

    [[nodiscard]] fs::path path(std::string_view name) const { return m_rom.dir() / name; }
    [[nodiscard]] std::string list() const { return path("edits.csv").string(); }

    TranslatedRom m_rom;
};

TEST_F(Translation, ImportIntoANewImageLeavesTheImageAsItWas) {
    const Bytes before = m_rom.bytes();
    const auto run =
        runTool({"import", m_rom.path(), list(), "-o", path("translated.sfc").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(m_rom.bytes(), before);
    EXPECT_EQ(run.err, "varnook-text: wrote 3 fields into " + path("translated.sfc").string() +
                           ", a copy of " + m_rom.path() + ", which is as it was\n");

    // The same as an import into the image itself.
    ASSERT_EQ(runTool({"import", m_rom.path(), list()}).status, 0);
    // The import into the image itself has to come last, since it changes the file that the copy
    // was made from.
    EXPECT_EQ(bytesOf(path("translated.sfc")), m_rom.bytes());
}

// A journal left beside the file a patch's result replaces, by a write into that file cut off
// between its two rows, is settled with that file: left standing, it would read as the result's
// own, half done (row 2 holds its new bytes, row 6 its old), and the next command would put the
// translated row 2 back.
TEST_F(Translation, ApplyingOverAFileWithAWriteCutOffSettlesThatWriteFirst) {
    const fs::path translated = path("translated.sfc");
    ASSERT_EQ(runTool({"import", m_rom.path(), list(), "-o", translated.string()}).status, 0);
    ASSERT_EQ(
        runTool({"patch", m_rom.path(), translated.string(), "-o", path("p.bps").string()}).status,
        0);
    // Read before the apply, as the file's bytes without and with the translation; the journal and
    // the last checks are built from them.
    const Bytes image = m_rom.bytes();
    const Bytes result = bytesOf(translated);
    // The row counts from 0 but firstPosition from 1, hence the - 1. Row 1 is thus box 2 and row 5
    // box 6, the two in the journal.
    const auto bytesAt = [](const Bytes &from, std::size_t row) {
        const auto first = from.begin() + romtext::FieldTable.at(row).firstPosition - 1;
        return Bytes(first, first + romtext::FieldTable.at(row).byteCount());
    };
    // Each entry is a position, the old bytes and the new. Box 2 gets the translation's real
    // bytes. Box 6 gets 0x21 throughout, which neither the image nor the result holds there, so in
    // the result that entry would look not yet written.
    const romtext::Journal journal{
        static_cast<std::int64_t>(image.size()),
        romtext::SystemFileAccess().bootId(),
        std::int64_t{1} << 30U,
        {{romtext::FieldTable.at(1).firstPosition, bytesAt(image, 1), bytesAt(result, 1)},
         {romtext::FieldTable.at(5).firstPosition, bytesAt(image, 5),
          Bytes(bytesAt(image, 5).size(), 0x21)}}};
    // The file starts with the old bytes in both rows, a state the journal can belong to, and the
    // journal goes where JournalPath looks for it beside that file.
    const fs::path target = path("new.sfc");
    patches::testing::writeFile(target, image);
    patches::testing::writeFile(romtext::JournalPath(target.string()),
                                romtext::EncodeJournal(journal));

    const auto applied =
        runTool({"apply", m_rom.path(), path("p.bps").string(), "-o", target.string()});
    ASSERT_EQ(applied.status, 0) << applied.err;
    // The right bytes are not enough: a journal still standing would do its harm only at the next
    // command.
    EXPECT_FALSE(fs::exists(romtext::JournalPath(target.string())));
    EXPECT_EQ(bytesOf(target), result);
    // This is that next command. It only shows a box, so any change in the bytes after it would
    // come from a journal being settled.
    ASSERT_EQ(runTool({"show", target.string(), "2"}).status, 0);
    EXPECT_EQ(bytesOf(target), result);
}

TEST_F(Translation, ImportIntoNoNewImageWhenTheListOrTheTargetIsWrong) {
    // Box 36 is one past the last box, so the list has a problem although its form is right.
    writeText(path("bad.csv"), "box,text\n36,Hi\n");
    const Bytes before = m_rom.bytes();
    // Taken once, after bad.csv is written, and good for all the cases, since none of them may add
    // a file or change the image.
    const std::set<std::string> names = namesUnder(m_rom.dir());
    const std::string target = path("translated.sfc").string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // In order: a list with a problem, an output that is the image itself, a dry run, which
    // succeeds but makes no file, and an output that is a folder.
    const std::vector<Case> cases{
        {{"import", m_rom.path(), path("bad.csv").string(), "-o", target}, 1},
        {{"import", m_rom.path(), list(), "-o", m_rom.path()}, 2},
        {{"import", "--dry-run", m_rom.path(), list(), "-o", target}, 0},
        {{"import", m_rom.path(), list(), "-o", m_rom.dir().string()}, 1},
    };
    for (const auto &testCase : cases) {
        const auto run = runTool(testCase.arguments);
        EXPECT_EQ(run.status, testCase.status) << run.err;
        EXPECT_EQ(namesUnder(m_rom.dir()), names) << run.err;
        EXPECT_EQ(m_rom.bytes(), before);
    }
}

// The list of a format that gives boxes 2, 4 and 14 new texts.
std::string translatedList(const std::string &format, const std::string &exported) {
    const std::map<int, std::string> texts{{2, "Ab"}, {4, "Cd"}, {14, "Translated"}};
    // A bare table is all csv needs. The other two formats are the export itself with three
    // translations filled in.
    if (format == "csv")
        return "box,text\n2,Ab\n4,Cd\n14,Translated\n";
    std::string list = exported;
    for (const auto &[box, translation] : texts) {
        // The closing quote or comma belongs to the pattern: without it box 2 would also match box
        // 20.
        const std::string entry = format == "po" ? R"(msgctxt "box )" + std::to_string(box) + "\""
                                                 : R"("box": )" + std::to_string(box) + ",";
        const std::string empty = format == "po" ? R"(msgstr "")" : R"("translation": "")";
        // Starts at the box's entry, so an empty translation further up is not taken. The first
        // one after it is the box's own as long as the export left it empty. If either text is
        // missing, at is npos and replace throws.
        const std::size_t at = list.find(empty, list.find(entry));
        list.replace(at, empty.size(),
                     format == "po" ? R"(msgstr ")" + translation + "\""
                                    : R"("translation": ")" + translation + "\"");
    }
    return list;
}

// The parameter is the list's format and then the patch's, both used as file extensions.
class TranslationPatch
    : public Translation,
      public ::testing::WithParamInterface<std::tuple<std::string, std::string>> {};

TEST_P(TranslationPatch, IsThePatchBetweenTheImageAndItsImport) {
    const auto &[listFormat, patchFormat] = GetParam();
    const fs::path exported = path("exported." + listFormat);
    // No --format here, so the extension has to choose the format that translatedList expects.
    ASSERT_EQ(runTool({"export", m_rom.path(), "-o", exported.string()}).status, 0);
    const fs::path translation = path("translation." + listFormat);
    writeText(translation, translatedList(listFormat, readText(exported)));
    const Bytes before = m_rom.bytes();

    // The second argument is a field list here and an image further down; the same command takes
    // either.
    const fs::path fromList = path("from-list." + patchFormat);
    const auto made =
        runTool({"patch", m_rom.path(), translation.string(), "-o", fromList.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(m_rom.bytes(), before) << "the patch wrote into the image";
    EXPECT_NE(made.err.find(", all in the fields of boxes 2, 4 and 14\n"), std::string::npos)
        << made.err;

    // The import goes into a copy, because both patches must start from the same unchanged image.
    fs::copy_file(m_rom.path(), path("copy.sfc"));
    ASSERT_EQ(runTool({"import", path("copy.sfc").string(), translation.string()}).status, 0);
    const fs::path fromImages = path("from-images." + patchFormat);
    ASSERT_EQ(runTool({"patch", m_rom.path(), path("copy.sfc").string(), "-o", fromImages.string()})
                  .status,
              0);
    // The files must match byte for byte, a stronger check than two patches with the same effect.
    EXPECT_EQ(bytesOf(fromList), bytesOf(fromImages));
}

INSTANTIATE_TEST_SUITE_P(Formats, TranslationPatch,
                         ::testing::Combine(::testing::Values("csv", "po", "json"),
                                            ::testing::Values("bps", "ips")),
                         [](const auto &testCase) {
                             // Joined with an underscore, as in csv_bps, because a test's name may
                             // hold only letters, digits and underscores.
                             return std::get<0>(testCase.param) + "_" + std::get<1>(testCase.param);
                         });

TEST_F(Translation, APatchFromAListWithProblemsIsNotWritten) {
    // One box that does not exist and one text too long for its box. Both must be counted, so
    // reading goes on after the first problem.
    writeText(path("bad.csv"), "box,text\n36,Hi\n14,Far too long a text for box fourteen\n");
    const auto made =
        runTool({"patch", m_rom.path(), path("bad.csv").string(), "-o", path("t.bps").string()});
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find(path("bad.csv").string() + ": 2 problems; no patch was written\n"),
              std::string::npos)
        << made.err;
    EXPECT_FALSE(fs::exists(path("t.bps")));
}

struct HeaderedCase {
    std::string name;
    // {image}, {list}, {patch}, {new} and {new patch} stand for the files.
    std::vector<std::string> arguments;
    std::string refusal; // what the message says the command would do wrong
    // Empty when the command changes the image itself, as an import without -o does; the test then
    // looks at the image's bytes.
    std::string wrote;   // the file the command writes when allowed
};

void PrintTo(const HeaderedCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class HeaderedImage : public ::testing::TestWithParam<HeaderedCase> {
protected:
    HeaderedImage() {
        writeText(m_rom.dir() / "edits.csv", "box,text\n14,Translated\n");
        const Bytes image = m_rom.bytes();
        // A patch that copies the whole image and changes nothing. Its CRC32s match the image, so
        // the length is the only reason left to refuse it.
        patches::testing::writeFile(m_rom.dir() / "game.bps",
                                    BpsBuilder(image.size(), image.size())
                                        .sourceRead(image.size())
                                        .finish(zlibCrc(image), zlibCrc(image)));
    }

    [[nodiscard]] std::vector<std::string> arguments() const {
        std::vector<std::string> filled;
        // Taken by value because it is overwritten below. Only a whole argument is replaced, so
        // words such as import and -o pass through as they are.
        for (std::string argument : GetParam().arguments) {
            for (const auto &[name, value] :
                 {std::pair<std::string, std::string>{"{image}", m_rom.path()},
                  {"{list}", (m_rom.dir() / "edits.csv").string()},
                  {"{patch}", (m_rom.dir() / "game.bps").string()},
                  {"{new}", (m_rom.dir() / "new.sfc").string()},
                  {"{new patch}", (m_rom.dir() / "new.bps").string()}})
                if (argument == name)
                    argument = value;
            filled.push_back(argument);
        }
        return filled;
    }

    // 524288 + 512 = 524800 bytes, which leaves 512 when divided by 1024. Any other remainder
    // would not bring up the message the test looks for.
    romtext::testing::SyntheticRom m_rom{std::size_t{512} * 1024 + 512};
};

// Runs the same command twice on one image: the first run must leave everything alone, so the
// second starts from the same state and differs only by the option.
TEST_P(HeaderedImage, IsRefusedUnlessTheOptionSaysToWriteAnyway) {
    const Bytes before = m_rom.bytes();
    const std::set<std::string> names = namesUnder(m_rom.dir());
    const auto refused = runTool(arguments());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(m_rom.path() + " is 524800 bytes long, 512 more than a whole "
                                              "number of KiB: it most likely starts with a "
                                              "512-byte copier header"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find(GetParam().refusal), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("give --allow-headered"), std::string::npos) << refused.err;
    EXPECT_EQ(m_rom.bytes(), before);
    EXPECT_EQ(namesUnder(m_rom.dir()), names);

    std::vector<std::string> anyway = arguments();
    anyway.emplace_back("--allow-headered");
    const auto allowed = runTool(anyway);
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    // Shows that the option lets the command do its work, and does not merely turn the status into
    // 0.
    if (GetParam().wrote.empty()) {
        EXPECT_NE(m_rom.bytes(), before);
    } else {
        EXPECT_TRUE(fs::exists(m_rom.dir() / GetParam().wrote));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HeaderedImage,
    ::testing::Values(
        HeaderedCase{"import", {"import", "{image}", "{list}"}, "an import would write", ""},
        HeaderedCase{"import_into_a_new_image",
                     {"import", "{image}", "{list}", "-o", "{new}"},
                     "an import would write",
                     "new.sfc"},
        HeaderedCase{"patch_from_a_list",
                     {"patch", "{image}", "{list}", "-o", "{new patch}"},
                     "No patch was written",
                     "new.bps"},
        HeaderedCase{"apply",
                     {"apply", "{image}", "{patch}", "-o", "{new}"},
                     "every change would land 512 bytes early",
                     "new.sfc"}),
    [](const auto &testCase) { return testCase.param.name; });

// info's value for a label ("CRC32", "MD5 without the header"), from its lines.
std::string valueOf(const std::string &lines, const std::string &label) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // The two spaces end the label, so CRC32 does not match the line for "CRC32 without the
        // header", where one space follows. rfind from position 0 tests only the start of the
        // line.
        if (line.rfind(label + "  ", 0) == 0) {
            const std::size_t value = line.find_first_not_of(' ', label.size());
            // Takes one word. With no space after it, find gives npos, and the huge count that
            // results is cut to the end of the line by substr.
            return line.substr(value, line.find(' ', value) - value);
        }
    }
    return {};
}

TEST(Info, GivesTheDigestsPythonFindsWithAndWithoutAHeader) {
    // 524288 bytes without a header and 524800 with one.
    for (const std::size_t size : {std::size_t{512} * 1024, std::size_t{512} * 1024 + 512}) {
        const romtext::testing::SyntheticRom rom(size);
        const auto run = runTool({"info", rom.path()});
        ASSERT_EQ(run.status, 0) << run.err;
        const bool headered = size % 1024 == 512;
        EXPECT_EQ(run.out.find("header") != std::string::npos, headered) << run.out;
        // A headered image is checked twice, over the whole file and without its header; the other
        // has only the lines without a suffix.
        for (const std::string &suffix : headered
                                             ? std::vector<std::string>{"", " without the header"}
                                             : std::vector<std::string>{""}) {
            const auto value = [&](const std::string &label) {
                return valueOf(run.out, label + suffix);
            };
            // Another program works out the digests from the file, so an error in the tool's own
            // code cannot confirm itself. The 512 goes with the values without the header.
            EXPECT_EQ(patches::testing::runProcess({"python3", PATCHES_INDEPENDENT_CHECK, "digests",
                                                    rom.path(), suffix.empty() ? "0" : "512",
                                                    value("size"), value("CRC32"), value("MD5"),
                                                    value("SHA-1"), value("SHA-256")}),
                      0)
                << run.out;
        }
    }
}

TEST(Table, GivesEachCharacterOfTheCodeByItsByte) {
    const auto run = runTool({"table"});
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // 0x60 to 0x69 are ten codes and 0x71 to 0x8A and 0x91 to 0xAA 26 each; with the six other
    // codes named below that makes 68.
    ASSERT_EQ(lines.size(), 68U);
    // Exactly one char after the sign, so the space in "50= " has to be there and nothing may
    // trail it.
    const std::regex shape("[0-9A-F]{2}=.");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], shape)) << lines[i];
        if (i > 0) {
            // Two upper-case hex digits sort as text in the order of their values, 8A before 91
            // before AA. Strictly less also rules out a byte given twice.
            EXPECT_LT(lines[i - 1].substr(0, 2), lines[i].substr(0, 2));
        }
    }
    // The ends of each run and the single characters, enough to catch a table shifted by one.
    for (const char *known : {"00=_", "50= ", "57='", "5E=.", "60=0", "69=9", "6A=:", "6F=?",
                              "71=A", "8A=Z", "91=a", "AA=z"})
        EXPECT_NE(std::ranges::find(lines, known), lines.end()) << known;
}

} // namespace

// Patches made and applied by varnook-text run as a process: every shape of image made into a
// patch of each format with `patch` and applied back with `apply`, byte for byte, every patch it
// writes applied again by a reader written in Python from the formats' published descriptions,
// and patches built by hand from those descriptions applied by `apply`.

#include "cli/tests/cli_test_support.h"

#include "patches/tests/image_shapes.h"
#include "patches/tests/patch_builders.h"
#include "patches/tests/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

namespace {

using cli::testing::runProcess;
using patches::testing::BpsBuilder;
using patches::testing::IpsBuilder;
using patches::testing::zlibCrc;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using romtext::testing::bytesOf;

// Pairs an index into shapes() with a patch extension, so that each shape goes through `patch` and
// `apply` once as BPS and once as IPS. The index has to stay below shapes().size(), because the
// test looks it up with at(), which throws past the end.
class ToolRoundTrip : public ::testing::TestWithParam<std::tuple<std::size_t, std::string>> {};

TEST_P(ToolRoundTrip, ApplyGivesBackExactlyWhatPatchWasMadeTo) {
    const patches::testing::Shape &shape = patches::testing::shapes().at(std::get<0>(GetParam()));
    const std::string &extension = std::get<1>(GetParam());
    const patches::testing::ScratchDir dir;
    const fs::path source = dir.path() / (shape.name + ".source");
    const fs::path target = dir.path() / (shape.name + ".target");
    // No option on the command line names a format, so this path's extension is what tells `patch`
    // which one to write.
    const fs::path patch = dir.path() / (shape.name + extension);
    const fs::path result = dir.path() / (shape.name + ".result");
    shape.source.write(source);
    shape.target.write(target);

    const auto made = runProcess(dir.path(), {VARNOOK_TEXT, "patch", source.string(),
                                              target.string(), "-o", patch.string()});
    // A shape with ipsRefusedAt set cannot be written as IPS: the run must fail with status 1,
    // name the offset and point to BPS. There is then no patch to apply, so the test ends here;
    // the same shape as .bps goes on through the whole round trip.
    if (extension == ".ips" && shape.ipsRefusedAt) {
        EXPECT_EQ(made.status, 1);
        EXPECT_NE(made.err.find("an IPS patch cannot say what changes at offset " +
                                std::to_string(*shape.ipsRefusedAt)),
                  std::string::npos)
            << made.err;
        EXPECT_NE(made.err.find("a BPS patch can say it"), std::string::npos) << made.err;
        EXPECT_FALSE(fs::exists(patch));
        return;
    }
    ASSERT_EQ(made.status, 0) << made.err;
    const auto applied = runProcess(dir.path(), {VARNOOK_TEXT, "apply", source.string(),
                                                 patch.string(), "-o", result.string()});
    ASSERT_EQ(applied.status, 0) << applied.err;
    // Comparing inside EXPECT_TRUE keeps a mismatch short, where EXPECT_EQ would print the
    // contents of both images.
    EXPECT_TRUE(bytesOf(result) == bytesOf(target)) << "the result is not the target";

    // The checker is handed the folder and not the paths, so the tool's own result is removed
    // before it looks there.
    fs::remove(result);
    EXPECT_EQ(patches::testing::runProcess(
                  {"python3", PATCHES_INDEPENDENT_CHECK, "patches", dir.path().string()}),
              0)
        << "the independent reader refused " << patch;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ToolRoundTrip,
    ::testing::Combine(::testing::Range(std::size_t{0}, patches::testing::shapes().size()),
                       ::testing::Values(std::string(".bps"), std::string(".ips"))),
    [](const auto &testCase) {
        // A gtest name may hold only letters, digits and underscores, so substr(1) drops the dot:
        // ".ips" becomes "ips".
        return patches::testing::shapes().at(std::get<0>(testCase.param)).name + "_" +
               std::get<1>(testCase.param).substr(1);
    });

// A patch built byte by byte from a format's description, the image it applies to and the
// result the description gives.
struct HandMadeCase {
    std::string name;
    std::string extension;
    Bytes image;
    Bytes patch;
    Bytes result;
};

void PrintTo(const HandMadeCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

// Byte i is i * 7 + 1 modulo 256: 1, 8, 15, and at i = 37 the sum 260 wraps to 4. As 7 is odd, no
// value recurs within 256 bytes, so a copy from a wrong offset of the 64-byte image shows up as
// wrong bytes.
Bytes counting(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

std::vector<HandMadeCase> handMadeCases() {
    const Bytes image = counting(64);
    Bytes records = image;
    records[3] = 0xAA;
    records[4] = 0xBB;
    // The end is exclusive: offsets 10 to 19 are filled, the ten bytes of run(10, 10, 0x5A).
    std::fill(records.begin() + 10, records.begin() + 20, std::uint8_t{0x5A});
    Bytes grown = records;
    // Six bytes beyond the image's 64: the record at 69 writes the last, and offsets 64 to 68,
    // which no record covers, are expected to be zero.
    grown.resize(70, 0x00);
    grown[69] = 0x11;

    // BPS: the first 8 bytes read from the source, two literal bytes, 6 bytes copied from the
    // source's offset 40, then 4 bytes repeating the last two written.
    Bytes actions(image.begin(), image.begin() + 8);
    actions.insert(actions.end(), {0xC1, 0xC2});
    actions.insert(actions.end(), image.begin() + 40, image.begin() + 46);
    // Offsets 14 and 15 are the last two of the 16 bytes so far. targetCopy(4, 14) reads 14 to 17
    // while it writes 16 to 19, so its last two bytes come from what the same action has just
    // written; the copy has to run forward byte by byte to give this result.
    actions.insert(actions.end(), {actions[14], actions[15], actions[14], actions[15]});
    return {
        {"ips_records_and_a_run", ".ips", image,
         IpsBuilder().record(3, {0xAA, 0xBB}).run(10, 10, 0x5A).finish(), records},
        {"ips_record_past_the_end", ".ips", image,
         IpsBuilder().record(3, {0xAA, 0xBB}).run(10, 10, 0x5A).record(69, {0x11}).finish(), grown},
        {"ips_cut_after_eof", ".ips", image, IpsBuilder().record(3, {0xAA, 0xBB}).finish(5),
         Bytes{image[0], image[1], image[2], 0xAA, 0xBB}},
        {"bps_every_action", ".bps", image,
         BpsBuilder(image.size(), actions.size())
             .sourceRead(8)
             .targetRead({0xC1, 0xC2})
             .sourceCopy(6, 40)
             .targetCopy(4, 14)
             .finish(zlibCrc(image), zlibCrc(actions)),
         actions},
    };
}

class HandMadePatch : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(HandMadePatch, AppliesAsItsFormatDescribes) {
    const patches::testing::ScratchDir dir;
    const fs::path image = dir.path() / "game.sfc";
    const fs::path patch = dir.path() / ("translation" + GetParam().extension);
    const fs::path result = dir.path() / "translated.sfc";
    patches::testing::writeFile(image, GetParam().image);
    patches::testing::writeFile(patch, GetParam().patch);

    const auto applied = runProcess(
        dir.path(), {VARNOOK_TEXT, "apply", image.string(), patch.string(), "-o", result.string()});

    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(bytesOf(result), GetParam().result);
    // `apply` writes to the -o path, so the image it reads must come out unchanged.
    EXPECT_EQ(bytesOf(image), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(Patches, HandMadePatch, ::testing::ValuesIn(handMadeCases()),
                         [](const auto &testCase) { return testCase.param.name; });

} // namespace

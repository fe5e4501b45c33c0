// Patches built by hand from the formats' descriptions, applied by the library; and a table of
// broken patches and wrong images, each refused with its kind and numbers, the output untouched.

#include "patch_builders.h"
#include "test_files.h"

#include "patches/apply_patch.h"
#include "patches/make_patch.h"
#include "patches/memory_bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace patches;
using namespace patches::testing;

// A literal ends at its first zero byte when it becomes a string_view, so patches that hold zeros
// add them with concat.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Applied {
    Result<AppliedPatch> result;
    std::vector<std::uint8_t> output;
};

// Applies patch to image into an output that holds bytes of its own before.
Applied applyTo(const std::vector<std::uint8_t> &image, const std::vector<std::uint8_t> &patch) {
    const MemorySource imageSource(image);
    const MemorySource patchSource(patch);
    // These nine bytes have to be gone after a patch that applies, even one with a shorter result,
    // and still there after a refusal that comes before writing.
    MemoryOutput output(bytesOf("untouched"));
    auto result = applyPatch(imageSource, patchSource, output);
    return {std::move(result), output.bytes()};
}

TEST(HandMadeIps, WritesEachRecordOverTheImageAndGrowsItWithZeroBytes) {
    const std::vector<std::uint8_t> image = bytesOf("0123456789abcdef");
    const auto patch = IpsBuilder()
                           .record(2, bytesOf("XY"))
                           .run(8, 4, '~')
                           .record(3, bytesOf("Z")) // a later record writes over an earlier one
                           .record(20, bytesOf("!"))
                           .finish();
    const Applied applied = applyTo(image, patch);
    ASSERT_TRUE(applied.result.has_value()) << ::testing::PrintToString(applied.result.error());
    // XY goes in at 2, then Z over the Y at 3. The image ends at 16, so the record at 20 leaves a
    // gap of four zero bytes and makes the result 21 long.
    std::vector<std::uint8_t> expected = bytesOf("01XZ4567~~~~cdef");
    expected.insert(expected.end(), {0, 0, 0, 0, '!'});
    EXPECT_EQ(applied.output, expected);
    EXPECT_EQ(applied.result->format, PatchFormat::Ips);
    EXPECT_EQ(applied.result->resultSize, 21U);
    EXPECT_FALSE(applied.result->imageCrc.has_value());
    EXPECT_FALSE(applied.result->ipsTruncated);
}

TEST(HandMadeIps, CutsTheResultToTheLengthAfterTheEnd) {
    const std::vector<std::uint8_t> image = bytesOf("0123456789abcdef");
    struct Case {
        std::uint32_t length;
        std::string_view result;
        bool truncated;
    };
    // The result before any cut is 16 bytes. A length of 16 or 40 neither cuts nor grows it and
    // does not count as truncation, while 0 is a length like any other and empties it.
    for (const Case &cut :
         {Case{10, "X123456789", true}, Case{0, "", true}, Case{16, "X123456789abcdef", false},
          Case{40, "X123456789abcdef", false}}) {
        const Applied applied =
            applyTo(image, IpsBuilder().record(0, bytesOf("X")).finish(cut.length));
        ASSERT_TRUE(applied.result.has_value()) << cut.length;
        EXPECT_EQ(applied.output, bytesOf(cut.result)) << cut.length;
        EXPECT_EQ(applied.result->ipsTruncated, cut.truncated) << cut.length;
    }
}

TEST(HandMadeIps, OfNoRecordsCopiesTheImage) {
    const Applied applied = applyTo(bytesOf("image"), bytesOf("PATCHEOF"));
    ASSERT_TRUE(applied.result.has_value());
    EXPECT_EQ(applied.output, bytesOf("image"));
}

TEST(HandMadeBps, RunsEachActionWithItsCursors) {
    const std::vector<std::uint8_t> source = bytesOf("ABCDEFGHIJKLMNOPQRST");
    const std::vector<std::uint8_t> target = bytesOf("ABCxyFGABxyFFFFFFR");
    // sourceRead reads at the output's own offset, while sourceCopy and targetCopy each move a
    // cursor of their own. The last sourceRead comes with 17 bytes out and the source cursor at 2,
    // so a reader that mixed them up would write C for R.
    const auto patch = BpsBuilder(source.size(), target.size(), "<patch>metadata</patch>")
                           .sourceRead(3) // ABC, from the source where the output is
                           .targetRead(bytesOf("xy"))
                           .sourceCopy(2, 5)  // FG: the source cursor moves from 0 to 5
                           .sourceCopy(2, -7) // AB: from 7, after the copy, back to 0
                           .targetCopy(3, 3)  // xyF, from the output at 3
                           .targetCopy(5, 5)  // FFFFF: from 11, each byte the one before it
                           .sourceRead(1)     // R, at offset 17 of the source
                           .finish(zlibCrc(source), zlibCrc(target));
    const Applied applied = applyTo(source, patch);
    ASSERT_TRUE(applied.result.has_value()) << ::testing::PrintToString(applied.result.error());
    EXPECT_EQ(applied.output, target);
    EXPECT_EQ(applied.result->imageCrc, zlibCrc(source));
    EXPECT_EQ(applied.result->resultCrc, zlibCrc(target));
}

TEST(HandMadeBps, ReadsNumbersOfEveryLength) {
    // The sizes of the published examples, 16511 and 16512 in two and three bytes.
    const std::vector<std::uint8_t> source = randomBytes(1, 16512);
    const std::vector<std::uint8_t> target(source.begin(), source.end() - 1);
    const auto patch =
        BpsBuilder(16512, 16511).sourceRead(16511).finish(zlibCrc(source), zlibCrc(target));
    // Each byte holds seven bits, lowest first, 0x80 marks the last, and one is taken off what
    // remains after each byte before it. 16512 is 129 * 128: 0x00 leaves 129 - 1, 0x00 leaves 1 -
    // 1, and 0x80 ends it. 16511 gives 0x7F, leaves 128 - 1, and ends with 0xFF. The sixth byte is
    // the metadata length, 0.
    ASSERT_EQ(std::vector<std::uint8_t>(patch.begin() + 4, patch.begin() + 10),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x7F, 0xFF, 0x80}));
    const Applied applied = applyTo(source, patch);
    ASSERT_TRUE(applied.result.has_value()) << ::testing::PrintToString(applied.result.error());
    EXPECT_EQ(applied.output, target);
}

TEST(HandMadeBps, RepeatsAPatternLongerThanOneByteAcrossBuffers) {
    const std::vector<std::uint8_t> source = bytesOf("xyz");
    std::vector<std::uint8_t> target = bytesOf("abc");
    // Each byte is the one three before it, so the targetCopy below reads what it has itself just
    // written. 200000 is not a multiple of 3, so the pattern also ends partway.
    while (target.size() < 200000)
        target.push_back(target[target.size() - 3]);
    const auto patch = BpsBuilder(3, target.size())
                           .targetRead(bytesOf("abc"))
                           .targetCopy(target.size() - 3, 0)
                           .finish(zlibCrc(source), zlibCrc(target));
    const Applied applied = applyTo(source, patch);
    ASSERT_TRUE(applied.result.has_value()) << ::testing::PrintToString(applied.result.error());
    // Compared as a bool so that a failure does not print the two vectors.
    EXPECT_TRUE(applied.output == target);
}

// A broken patch or a wrong image, and what applying it must say.
struct BadCase {
    std::string name;
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> patch;
    Error expected;
    bool writes = false; // found only once the result is written
};

const std::vector<std::uint8_t> &image() {
    static const std::vector<std::uint8_t> bytes = randomBytes(7, 4096);
    return bytes;
}

// The image with 16 bytes at offset 100 changed, and a patch that makes it, built by hand.
const std::vector<std::uint8_t> &target() {
    // Static, so that each call returns the same vector: goodPatch takes its two iterators from
    // two separate calls, and they must belong to one range.
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> changed = image();
        for (std::size_t i = 100; i < 116; ++i)
            changed[i] ^= 0x5A;
        return changed;
    }();
    return bytes;
}

std::uint32_t imageCrc() {
    return zlibCrc(image());
}

std::vector<std::uint8_t> goodPatch() {
    // The runs of 100, 16 and 3980 bytes add up to the 4096 declared, as a patch whose actions
    // stop short is refused.
    return BpsBuilder(4096, 4096)
        .sourceRead(100)
        .targetRead({target().begin() + 100, target().begin() + 116})
        .sourceRead(4096 - 116)
        .finish(imageCrc(), zlibCrc(target()));
}

// The start of a patch of image(), of sizes, whose actions are to come.
BpsBuilder bps(std::uint64_t sourceSize = 4096, std::uint64_t targetSize = 4096) {
    // 4096 takes two bytes as a number, and a size under 128 takes one, which moves the first
    // action from offset 9 to 8.
    return {sourceSize, targetSize};
}

// The patch with every CRC32 right but the target's, which the checks before writing never see.

std::vector<std::uint8_t> ended(const BpsBuilder &builder) {
    // The rows that use this are refused for their sizes or actions, before there is a result
    // whose CRC32 could be compared.
    return builder.finish(imageCrc(), 0);
}

Error patchError(ErrorKind kind, std::uint64_t offset, std::uint64_t expectedSize = 0,
                 std::uint64_t foundSize = 0) {
    return Error{.kind = kind,
                 .role = Role::Patch,
                 .offset = offset,
                 .expectedSize = expectedSize,
                 .foundSize = foundSize};
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> bytes,
                                 const std::vector<std::uint8_t> &more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// The CRC32 a patch stores for itself, and the one its bytes have.
Error damaged(const std::vector<std::uint8_t> &patch) {
    // In a patch cut short, the last four bytes are whatever now comes last, and the reader is
    // expected to take them for the checksum all the same.
    std::uint32_t stored = 0;
    // Goes from the last byte down to the fourth from the end, so the first one stored becomes the
    // lowest: 78 56 34 12 gives 0x12345678. The condition compares i before taking one off, so the
    // last i used is size - 4. A patch under four bytes would make that bound wrap.
    for (std::size_t i = patch.size(); i-- > patch.size() - 4;)
        stored = (stored << 8) | patch[i];
    return Error{.kind = ErrorKind::PatchDamaged,
                 .role = Role::Patch,
                 .expectedCrc = stored,
                 .foundCrc = zlibCrc(cut(patch, patch.size() - 4))};
}

// The expected size and CRC32 are those of the source that goodPatch declares, also for
// AlreadyPatched, where the image found is the patch's target.
Error imageError(ErrorKind kind, const std::vector<std::uint8_t> &found) {
    return Error{.kind = kind,
                 .role = Role::Source,
                 .expectedSize = 4096,
                 .foundSize = found.size(),
                 .expectedCrc = imageCrc(),
                 .foundCrc = zlibCrc(found)};
}

// The offset of a bad record or action is where it starts, not where the bytes ran out. The second
// IPS record starts at 11, after the magic's 5 bytes and a record of 6; sourceRead(10) takes one
// byte, so the action after it is at Actions + 1. After the IPS magic, nothing or two bytes are a
// missing end, while four are a record cut short. After the end mark only a length of three bytes
// may follow, so one or four are malformed.
std::vector<BadCase> badCases() {
    const std::vector<std::uint8_t> good = goodPatch();
    std::vector<std::uint8_t> flipped = good;
    // Byte 12 is the first of the 16 bytes targetRead carries, after 9 bytes of header, two for
    // sourceRead(100) and one for the targetRead itself. The actions still parse, so only a
    // checksum can show the change.
    flipped[12] ^= 0x01;
    const std::vector<std::uint8_t> otherImage = randomBytes(8, 4096);
    const std::vector<std::uint8_t> shortImage = cut(image(), 4000);
    const std::vector<std::uint8_t> patchHead = bytesOf("PATCH");
    // One byte over the limit; less one, it is the largest size accepted, so both sides have a
    // row. Written out here, so that the rows notice a change of MaxTargetSize.
    constexpr std::uint64_t OverOneGib = (std::uint64_t{1} << 30) + 1;
    // The actions of bps() start after "BPS1" and three numbers of two, two and one bytes.
    constexpr std::uint64_t Actions = 9;
    // Where the actions end, as the last 12 bytes are the three CRC32s. Running out of actions is
    // reported there, not at the start of an action.
    const std::size_t smallEnd = ended(bps(4096, 100).sourceRead(50)).size() - 12;
    // For a read outside, the sizes are how much there is and how far the action reaches: 10 bytes
    // at 4090 reach 4100, and a copy that starts before 0 gives 0. The raw targetRead asks for 20
    // bytes where 3 stand before the CRC32s. Ten bytes of seven bits pass the 64 bits of a number,
    // and 0x00 0x00 has no 0x80 to end it before the CRC32s.
    return {
        {"empty", image(), {}, Error{.kind = ErrorKind::UnknownFormat, .role = Role::Patch}},
        {"wrong_magic", image(), bytesOf("PATCX EOF"),
         Error{.kind = ErrorKind::UnknownFormat, .role = Role::Patch}},
        {"start_of_a_magic", image(), bytesOf("BPS"),
         Error{.kind = ErrorKind::Truncated, .role = Role::Patch}},
        {"ips_magic_alone", image(), patchHead, patchError(ErrorKind::MissingEnd, 5)},
        {"ips_end_cut", image(), bytesOf("PATCHEO"), patchError(ErrorKind::MissingEnd, 5)},
        {"ips_cut_in_a_record_header", image(), concat(patchHead, {0, 0, 16, 0}),
         patchError(ErrorKind::Truncated, 5)},
        {"ips_cut_in_a_records_bytes", image(), concat(patchHead, {0, 0, 16, 0, 4, 1, 2}),
         patchError(ErrorKind::Truncated, 5)},
        {"ips_cut_in_a_run", image(), concat(patchHead, {0, 0, 16, 0, 0, 0}),
         patchError(ErrorKind::Truncated, 5)},
        {"ips_second_record_cut", image(),
         concat(patchHead, {0, 0, 16, 0, 1, 9, 0, 0, 32, 0, 2, 9}),
         patchError(ErrorKind::Truncated, 11)},
        {"ips_no_end_after_a_record", image(), cut(IpsBuilder().record(16, {9}).finish(), 11),
         patchError(ErrorKind::MissingEnd, 11)},
        {"ips_one_byte_after_the_end", image(), bytesOf("PATCHEOF\x01"),
         patchError(ErrorKind::Malformed, 8)},
        {"ips_four_bytes_after_the_end", image(), concat(bytesOf("PATCHEOF"), {0, 0, 1, 0}),
         patchError(ErrorKind::Malformed, 8)},
        {"ips_run_of_no_bytes", image(), IpsBuilder().run(16, 0, 9).finish(),
         patchError(ErrorKind::Malformed, 5)},
        {"bps_too_short_for_its_checksums", image(), concat(bytesOf("BPS1"), {0x80, 0x80, 0x80}),
         patchError(ErrorKind::Truncated, 4)},
        {"bps_cut_after_its_numbers", image(), cut(good, 20), damaged(cut(good, 20))},
        {"bps_cut_in_its_checksums", image(), cut(good, good.size() - 5),
         damaged(cut(good, good.size() - 5))},
        {"bps_last_byte_missing", image(), cut(good, good.size() - 1),
         damaged(cut(good, good.size() - 1))},
        {"bps_one_byte_damaged", image(), flipped, damaged(flipped)},
        {"bps_wrong_image", otherImage, good, imageError(ErrorKind::WrongImage, otherImage)},
        {"bps_image_cut_short", shortImage, good, imageError(ErrorKind::WrongImage, shortImage)},
        {"bps_already_patched", target(), good, imageError(ErrorKind::AlreadyPatched, target())},
        {"bps_target_over_1_gib", image(), ended(bps(4096, OverOneGib).sourceRead(4096)),
         Error{.kind = ErrorKind::TargetTooLarge, .role = Role::Patch, .expectedSize = OverOneGib}},
        {"bps_target_of_1_gib_and_no_actions", image(), ended(bps(4096, OverOneGib - 1)),
         patchError(ErrorKind::EndsShortOfTarget, ended(bps(4096, OverOneGib - 1)).size() - 12,
                    OverOneGib - 1, 0)},
        {"bps_source_read_past_the_source", image(), ended(bps(4096, 5000).sourceRead(4097)),
         patchError(ErrorKind::ReadsOutsideSource, Actions, 4096, 4097)},
        {"bps_source_copy_before_the_start", image(), ended(bps().sourceCopy(10, -1)),
         patchError(ErrorKind::ReadsOutsideSource, Actions, 4096, 0)},
        {"bps_source_copy_past_the_end", image(), ended(bps().sourceCopy(10, 4090)),
         patchError(ErrorKind::ReadsOutsideSource, Actions, 4096, 4100)},
        {"bps_target_copy_before_any_byte", image(), ended(bps().targetCopy(4, 0)),
         patchError(ErrorKind::ReadsOutsideOutput, Actions, 0, 4)},
        {"bps_target_copy_ahead_of_the_output", image(),
         ended(bps().sourceRead(10).targetCopy(4, 10)),
         patchError(ErrorKind::ReadsOutsideOutput, Actions + 1, 10, 14)},
        {"bps_target_copy_before_the_start", image(), ended(bps().sourceRead(10).targetCopy(4, -1)),
         patchError(ErrorKind::ReadsOutsideOutput, Actions + 1, 10, 0)},
        {"bps_write_past_the_target", image(), ended(bps(4096, 10).targetRead(randomBytes(2, 11))),
         patchError(ErrorKind::WritesPastTarget, Actions - 1, 10, 11)},
        {"bps_actions_end_short", image(), ended(bps(4096, 100).sourceRead(50)),
         patchError(ErrorKind::EndsShortOfTarget, smallEnd, 100, 50)},
        {"bps_target_read_into_the_checksums", image(),
         ended(bps().raw({0x80 | (19 << 2 | 1) /* 20 bytes */, 1, 2, 3})),
         patchError(ErrorKind::Truncated, Actions)},
        {"bps_number_too_large", image(),
         ended(bps().raw(std::vector<std::uint8_t>(10, 0x7F)).raw({0x80})),
         patchError(ErrorKind::Malformed, Actions)},
        {"bps_number_into_the_checksums", image(), ended(bps().sourceRead(4).raw({0x00, 0x00})),
         patchError(ErrorKind::Truncated, Actions + 1)},
        {"bps_metadata_past_the_end", image(),
         [] {
             std::vector<std::uint8_t> bytes = bytesOf("BPS1");
             BpsBuilder::number(bytes, 4096);
             BpsBuilder::number(bytes, 4096);
             // Claims 2^60 bytes of metadata in a patch that holds none, so the bytes are put
             // together here. The refusal names offset 8, where this number starts: four bytes of
             // magic and two for each size come before it.
             BpsBuilder::number(bytes, std::uint64_t{1} << 60);
             return BpsBuilder::sealed(bytes, imageCrc(), 0);
         }(),
         patchError(ErrorKind::Truncated, Actions - 1)},
        {"bps_result_not_the_target", image(),
         BpsBuilder(4096, 4096).sourceRead(4096).finish(imageCrc(), 0x12345678),
         Error{.kind = ErrorKind::ResultMismatch,
               .role = Role::Output,
               .expectedCrc = 0x12345678,
               .foundCrc = imageCrc()},
         true},
    };
}

class BadPatch : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPatch, IsRefusedWithItsKindAndNumbers) {
    const BadCase &bad = GetParam();
    const Applied applied = applyTo(bad.image, bad.patch);
    // Stops the test here, as reading error() of a result that holds a value is undefined.
    ASSERT_FALSE(applied.result.has_value());
    EXPECT_EQ(applied.result.error(), bad.expected);
    if (!bad.writes) {
        EXPECT_EQ(applied.output, bytesOf("untouched"));
    }
}

// GoogleTest puts this into the test's own name, so it must be unique and hold only letters,
// digits and underscores.
std::string badCaseName(const ::testing::TestParamInfo<BadCase> &bad) {
    return bad.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, BadPatch, ::testing::ValuesIn(badCases()), badCaseName);

// Several rows are goodPatch cut, changed or given another image, and their refusals only mean
// something if it applies as it stands.
TEST(BadPatch, GoodPatchOfTheTableApplies) {
    const Applied applied = applyTo(image(), goodPatch());
    ASSERT_TRUE(applied.result.has_value()) << ::testing::PrintToString(applied.result.error());
    EXPECT_EQ(applied.output, target());
}

} // namespace

// The bytes the writers choose where the formats leave a choice or set a limit: the smallest
// patches, BPS numbers as the published examples give them, an IPS record where its offset would
// read as "EOF", an IPS target's shorter length, runs, and a stretch longer than a record.

#include "test_files.h"

#include "patches/make_patch.h"
#include "patches/memory_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace {

using namespace patches;
using namespace patches::testing;

using Bytes = std::vector<std::uint8_t>;

Bytes made(PatchFormat format, const Bytes &source, const Bytes &target) {
    MemorySink patch;
    const auto result = makePatch(format, MemorySource(source), MemorySource(target), patch);
    EXPECT_TRUE(result.has_value());
    return patch.bytes();
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes &part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

const Bytes &patchMagic() {
    static const Bytes bytes{'P', 'A', 'T', 'C', 'H'};
    return bytes;
}

const Bytes &eof() {
    static const Bytes bytes{'E', 'O', 'F'};
    return bytes;
}

TEST(MakeBps, WritesSizesAsThePublishedNumbers) {
    struct Example {
        std::uint64_t value;
        Bytes encoded;
    };
    for (const Example &example :
         {Example{0, {0x80}}, Example{1, {0x81}}, Example{127, {0xFF}}, Example{128, {0x00, 0x80}},
          Example{16511, {0x7F, 0xFF}}, Example{16512, {0x00, 0x00, 0x80}}}) {
        const Bytes image(example.value, 0x42);
        const Bytes patch = made(PatchFormat::Bps, image, image);
        // "BPS1", the two sizes, no metadata, one SourceRead of the whole (none for nothing).
        const Bytes head = concat({{'B', 'P', 'S', '1'}, example.encoded, example.encoded, {0x80}});
        ASSERT_GE(patch.size(), head.size() + 12);
        EXPECT_EQ(Bytes(patch.begin(), patch.begin() + static_cast<long>(head.size())), head)
            << example.value;
    }
    EXPECT_EQ(made(PatchFormat::Bps, {}, {}).size(), 19U);
}

TEST(MakeBps, CopiesARunOfOneByteFromItsFirstByte) {
    const Bytes source(1000, 0x11);
    Bytes target = source;
    std::fill(target.begin() + 100, target.begin() + 900, 0x22);
    const Bytes patch = made(PatchFormat::Bps, source, target);
    const Bytes expected{'B',  'P',  'S',  '1',  0x68, 0x86,
                         0x68, 0x86, 0x80, 0x0C, 0x82, // SourceRead 100
                         0x81, 0x22,                   // TargetRead 1: 0x22
                         0x7B, 0x97,                   // TargetCopy 799,
                         0x48, 0x80,  // from 100 on: the cursor moves from 0 by +100
                         0x0C, 0x82}; // SourceRead 100
    ASSERT_EQ(patch.size(), expected.size() + 12);
    EXPECT_EQ(Bytes(patch.begin(), patch.end() - 12), expected);
}

TEST(MakeIps, OfIdenticalImagesIsPatchAndEof) {
    EXPECT_EQ(made(PatchFormat::Ips, Bytes(5000, 1), Bytes(5000, 1)),
              concat({patchMagic(), eof()}));
}

TEST(MakeIps, StartsNoRecordWhereItsOffsetReadsAsEof) {
    constexpr std::size_t At = 0x454F46;
    const Bytes source(At + 16, 0x00);
    Bytes target = source;
    target[At - 1] = 0x00; // unchanged: the record takes it in
    target[At] = 0xAA;
    EXPECT_EQ(made(PatchFormat::Ips, source, target),
              concat({patchMagic(), {0x45, 0x4F, 0x45, 0x00, 0x02, 0x00, 0xAA}, eof()}));
}

TEST(MakeIps, EndsAShorterTargetWithItsLength) {
    const Bytes source = randomBytes(1, 0x20000);
    const Bytes target(source.begin(), source.begin() + 0x12345);
    EXPECT_EQ(made(PatchFormat::Ips, source, target),
              concat({patchMagic(), eof(), {0x01, 0x23, 0x45}}));
}

TEST(MakeIps, SaysARunOnceAndSplitsAStretchIntoRecordsOfAtMost0xFFFFBytes) {
    const Bytes source(0x30000, 0x00);
    Bytes target = source;
    std::fill(target.begin() + 0x100, target.begin() + 0x120, 0x77);
    const Bytes run = made(PatchFormat::Ips, source, target);
    EXPECT_EQ(run, concat({patchMagic(), {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x20, 0x77}, eof()}));

    const Bytes other = randomBytes(2, 0x10010);
    std::transform(other.begin(), other.end(), target.begin() + 0x200,
                   [](std::uint8_t b) { return static_cast<std::uint8_t>(b | 1U); });
    const Bytes records = made(PatchFormat::Ips, Bytes(0x30000, 0x00), target);
    // The run, then 0x10010 bytes from 0x200: 0xFFFF of them, then the other 0x11.
    ASSERT_EQ(records.size(), patchMagic().size() + 8 + 5 + 0xFFFF + 5 + 0x11 + eof().size());
    const auto header = [&records](std::ptrdiff_t at) {
        return Bytes(records.begin() + at, records.begin() + at + 5);
    };
    EXPECT_EQ(header(5 + 8), (Bytes{0x00, 0x02, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(header(5 + 8 + 5 + 0xFFFF), (Bytes{0x01, 0x01, 0xFF, 0x00, 0x11}));
}

} // namespace

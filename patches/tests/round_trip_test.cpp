// Every shape of image, made into a patch of each format and applied back: by the library's own
// reader, byte for byte, and by a reader written in Python from the formats' published
// descriptions, which shares nothing with the library.

#include "image_shapes.h"
#include "test_files.h"

#include "patches/apply_patch.h"
#include "patches/make_patch.h"
#include "patches/memory_bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

using namespace patches;
using namespace patches::testing;

// The stretches of target bytes that differ from the source's or lie past its end.
std::vector<Stretch> differingStretches(const std::vector<std::uint8_t> &source,
                                        const std::vector<std::uint8_t> &target) {
    std::vector<Stretch> stretches;
    for (std::uint64_t i = 0; i < target.size(); ++i) {
        if (i < source.size() && source[i] == target[i])
            continue;
        if (stretches.empty() || stretches.back().offset + stretches.back().length != i)
            stretches.push_back(Stretch{i, 0});
        ++stretches.back().length;
    }
    return stretches;
}

// A shape's source and target as files in a scratch folder, and the target the patch is made to:
// the target file, or the overlay over the source.
class ShapeFiles {
public:
    ShapeFiles(const Shape &shape, const std::filesystem::path &dir)
        : m_sourceFile(written(shape.source, dir / (shape.name + ".source")))
        , m_targetFile(written(shape.target, dir / (shape.name + ".target")))
        , m_source(m_sourceFile.source())
        , m_targetSource(m_targetFile.source()) {
        if (!shape.overlay.empty())
            m_overlay.emplace(*OverlaySource::over(m_source, shape.overlay));
    }

    [[nodiscard]] const ByteSource &source() const { return m_source; }
    [[nodiscard]] const ByteSource &target() const {
        return m_overlay ? static_cast<const ByteSource &>(*m_overlay) : m_targetSource;
    }

private:
    // The path, once the image is written there.
    template <typename Image>
    static std::filesystem::path written(const Image &image, std::filesystem::path path) {
        image.write(path);
        return path;
    }

    OpenFile m_sourceFile;
    OpenFile m_targetFile;
    FdSource m_source;
    FdSource m_targetSource;
    std::optional<OverlaySource> m_overlay;
};

class RoundTrip : public ::testing::TestWithParam<std::tuple<std::size_t, PatchFormat>> {};

TEST_P(RoundTrip, AppliesToExactlyTheTarget) {
    const Shape &shape = shapes().at(std::get<0>(GetParam()));
    const PatchFormat format = std::get<1>(GetParam());
    const ScratchDir dir;
    const ShapeFiles files(shape, dir.path());

    MemorySink patch;
    std::vector<Stretch> told;
    const auto made = makePatch(format, files.source(), files.target(), patch,
                                [&told](const Stretch &stretch) { told.push_back(stretch); });
    if (format == PatchFormat::Ips && shape.ipsRefusedAt) {
        ASSERT_FALSE(made.has_value());
        EXPECT_EQ(made.error().kind, ErrorKind::BeyondIps);
        EXPECT_EQ(made.error().role, Role::Target);
        EXPECT_EQ(made.error().offset, *shape.ipsRefusedAt);
        return;
    }
    ASSERT_TRUE(made.has_value()) << ::testing::PrintToString(made.error());

    const std::vector<std::uint8_t> source = shape.source.bytes();
    const std::vector<std::uint8_t> target = shape.target.bytes();
    const std::vector<Stretch> expected = differingStretches(source, target);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(made->stretches, expected.size());
    std::uint64_t differing = 0;
    for (const Stretch &stretch : expected)
        differing += stretch.length;
    EXPECT_EQ(made->differingBytes, differing);
    EXPECT_EQ(made->sourceSize, source.size());
    EXPECT_EQ(made->targetSize, target.size());
    EXPECT_EQ(made->sourceCrc, zlibCrc(source));
    EXPECT_EQ(made->targetCrc, zlibCrc(target));
    EXPECT_EQ(made->patchSize, patch.bytes().size());
    EXPECT_EQ(made->patchCrc, zlibCrc(patch.bytes()));
    EXPECT_EQ(made->ipsTruncates, format == PatchFormat::Ips && target.size() < source.size());

    const MemorySource patchSource(patch.bytes());
    MemoryOutput output;
    const auto applied = applyPatch(files.source(), patchSource, output);
    ASSERT_TRUE(applied.has_value()) << ::testing::PrintToString(applied.error());
    EXPECT_TRUE(output.bytes() == target) << "the result differs from the target";
    EXPECT_EQ(applied->format, format);
    EXPECT_EQ(applied->imageSize, source.size());
    EXPECT_EQ(applied->resultSize, target.size());
    if (format == PatchFormat::Bps) {
        EXPECT_EQ(applied->imageCrc, zlibCrc(source));
        EXPECT_EQ(applied->resultCrc, zlibCrc(target));
    } else {
        EXPECT_FALSE(applied->imageCrc.has_value());
        EXPECT_FALSE(applied->resultCrc.has_value());
        EXPECT_EQ(applied->ipsTruncated, target.size() < source.size());
    }
}

std::string caseName(const ::testing::TestParamInfo<RoundTrip::ParamType> &info) {
    return shapes().at(std::get<0>(info.param)).name +
           (std::get<1>(info.param) == PatchFormat::Ips ? "_ips" : "_bps");
}

INSTANTIATE_TEST_SUITE_P(Shapes, RoundTrip,
                         ::testing::Combine(::testing::Range(std::size_t{0}, shapes().size()),
                                            ::testing::Values(PatchFormat::Ips, PatchFormat::Bps)),
                         caseName);

// Every patch the library makes of every shape, each written beside its source and target for
// the Python reader, which applies it its own way and compares the result with the target.
TEST(IndependentReader, AppliesEveryPatchTheLibraryMakes) {
    const ScratchDir dir;
    for (const Shape &shape : shapes()) {
        const ShapeFiles files(shape, dir.path());
        for (const PatchFormat format : {PatchFormat::Ips, PatchFormat::Bps}) {
            if (format == PatchFormat::Ips && shape.ipsRefusedAt)
                continue;
            MemorySink patch;
            const auto made = makePatch(format, files.source(), files.target(), patch);
            ASSERT_TRUE(made.has_value()) << shape.name;
            writeFile(dir.path() / (shape.name + (format == PatchFormat::Ips ? ".ips" : ".bps")),
                      patch.bytes());
        }
    }
    EXPECT_EQ(runProcess({"python3", PATCHES_INDEPENDENT_CHECK, "patches", dir.path().string()}),
              0);
}

} // namespace

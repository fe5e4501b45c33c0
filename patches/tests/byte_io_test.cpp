// The byte interfaces over real descriptors, failing as the kernel makes them fail, each failure
// with the system's errno and the file's role; and the overlay of edits over a source.

#include "test_files.h"

#include "patches/apply_patch.h"
#include "patches/digests.h"
#include "patches/fd_bytes.h"
#include "patches/make_patch.h"
#include "patches/memory_bytes.h"
#include "patches/overlay_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace patches;
using namespace patches::testing;

// A descriptor of path opened with flags, closed when the object goes.
class Descriptor {
public:
    Descriptor(const std::filesystem::path &path, int flags)
        : m_fd(::open(path.c_str(), flags | O_CLOEXEC)) {}
    // A copy would close the same descriptor number a second time, when that number might already
    // belong to another open file.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&) = delete;
    Descriptor &operator=(Descriptor &&) = delete;
    ~Descriptor() { ::close(m_fd); }

    [[nodiscard]] int fd() const { return m_fd; }

private:
    int m_fd;
};

TEST(FdBytes, OutputIsReadBackAsWrittenAndGrowsWithZeroBytes) {
    const ScratchDir dir;
    const OpenFile file(dir.path() / "out");
    FdOutput output = file.output();
    // The file is still empty, so a write at 2 leaves bytes 0 and 1 unwritten. They must read as
    // zeros and count towards the size: 2 + 2 = 4.
    ASSERT_TRUE(output.write(2, std::vector<std::uint8_t>{7, 8}).has_value());
    EXPECT_EQ(output.size(), 4U);
    EXPECT_EQ(readAll(output), (std::vector<std::uint8_t>{0, 0, 7, 8}));
    ASSERT_TRUE(output.resize(3).has_value());
    EXPECT_EQ(readAll(file.source()), (std::vector<std::uint8_t>{0, 0, 7}));
    // The cut to 3 dropped the 8, so growing the file again must give zeros at 3 and 4, not the
    // byte that once stood there.
    ASSERT_TRUE(output.resize(5).has_value());
    EXPECT_EQ(readAll(output), (std::vector<std::uint8_t>{0, 0, 7, 0, 0}));
}

TEST(FdBytes, FailuresCarryTheSystemsError) {
    const ScratchDir dir;
    writeFile(dir.path() / "image", randomBytes(1, 1000));
    const Descriptor readOnly(dir.path() / "image", O_RDONLY);
    const Descriptor folder(dir.path(), O_RDONLY | O_DIRECTORY);
    // On Linux /dev/full opens for writing but answers a write with ENOSPC, so a full disk can be
    // tried without filling one.
    const Descriptor full("/dev/full", O_WRONLY);

    // No open descriptor has the number -1, so the failure must come from over() itself, before
    // anything is read.
    const auto closed = FdSource::over(-1);
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error().kind, ErrorKind::ReadFailed);
    EXPECT_EQ(closed.error().systemError, EBADF);

    std::vector<std::uint8_t> buffer(10);
    // Taking a source over a folder's descriptor succeeds, which is why the result is used at
    // once; the kernel refuses only the read.
    const auto fromFolder = FdSource::over(folder.fd())->read(0, buffer);
    ASSERT_FALSE(fromFolder.has_value());
    EXPECT_EQ(fromFolder.error().kind, ErrorKind::ReadFailed);
    EXPECT_EQ(fromFolder.error().systemError, EISDIR);

    FdOutput notWritable = *FdOutput::over(readOnly.fd());
    const auto written = notWritable.write(5, buffer);
    ASSERT_FALSE(written.has_value());
    // The whole Error is compared, so it must carry the write's own offset, 5, and the defaults in
    // the fields not named here.
    EXPECT_EQ(written.error(),
              (Error{.kind = ErrorKind::WriteFailed, .offset = 5, .systemError = EBADF}));
    // Changing a file's length also needs a descriptor open for writing. Only the failure is
    // checked here, not its errno.
    EXPECT_FALSE(notWritable.resize(0).has_value());

    FdSink sink(full.fd());
    const auto sunk = sink.write(buffer);
    ASSERT_FALSE(sunk.has_value());
    EXPECT_EQ(sunk.error().kind, ErrorKind::WriteFailed);
    EXPECT_EQ(sunk.error().systemError, ENOSPC);
}

TEST(FdBytes, AFileCutWhileReadEndsEarly) {
    const ScratchDir dir;
    writeFile(dir.path() / "image", randomBytes(2, 1000));
    const OpenFile file(dir.path() / "image");
    const FdSource source = file.source();
    // The source is taken while the file has 1000 bytes, and the cut must come after that. The
    // read then gets 600 bytes and meets the end, so the error gives 600, the first missing byte,
    // and no errno, since reaching the end is not a failed call.
    ASSERT_EQ(::ftruncate(file.fd(), 600), 0);
    std::vector<std::uint8_t> buffer(1000);
    const auto read = source.read(0, buffer);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), (Error{.kind = ErrorKind::EndedEarly, .offset = 600}));
}

// Each operation names the file that failed by its role.
TEST(FdBytes, OperationsNameTheFileThatFailed) {
    const ScratchDir dir;
    const std::vector<std::uint8_t> bytes = randomBytes(3, 1000);
    writeFile(dir.path() / "image", bytes);
    const OpenFile file(dir.path() / "image");
    const FdSource image = file.source();
    const Descriptor folder(dir.path(), O_RDONLY | O_DIRECTORY);
    const FdSource unreadable = *FdSource::over(folder.fd());
    const Descriptor full("/dev/full", O_WRONLY);
    FdSink fullSink(full.fd());
    MemorySink sink;

    // Source and target are the same image, yet a BPS patch still has its header and checksums to
    // write, so the full sink is reached.
    const auto toFull = makePatch(PatchFormat::Bps, image, image, fullSink);
    ASSERT_FALSE(toFull.has_value());
    EXPECT_EQ(toFull.error().role, Role::Patch);
    EXPECT_EQ(toFull.error().systemError, ENOSPC);
    const auto fromFolder = makePatch(PatchFormat::Ips, image, unreadable, sink);
    ASSERT_FALSE(fromFolder.has_value());
    EXPECT_EQ(fromFolder.error().role, Role::Target);
    EXPECT_EQ(fromFolder.error().systemError, EISDIR);
    // There is only one file here and no patch or target, so the failure is told under the
    // source's role.
    const auto digests = digestSource(unreadable);
    ASSERT_FALSE(digests.has_value());
    EXPECT_EQ(digests.error().role, Role::Source);

    ASSERT_TRUE(makePatch(PatchFormat::Bps, image, image, sink).has_value());
    const MemorySource patch(sink.bytes());
    const Descriptor readOnly(dir.path() / "image", O_RDONLY);
    FdOutput notWritable = *FdOutput::over(readOnly.fd());
    // The image and the patch can both be read, so only the output is left to fail. Its descriptor
    // is of the image file itself, but read-only, so the image stays as it was for the calls
    // below.
    const auto applied = applyPatch(image, patch, notWritable);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().kind, ErrorKind::WriteFailed);
    EXPECT_EQ(applied.error().role, Role::Output);
    // This output cannot be written either, but the unreadable patch must be the file that the
    // error names.
    const auto patchUnread = applyPatch(image, unreadable, notWritable);
    ASSERT_FALSE(patchUnread.has_value());
    EXPECT_EQ(patchUnread.error().role, Role::Patch);

    // An output that fills up part-way through the result.
    MemoryOutput small({}, 500);
    // The result has 1000 bytes and this output takes at most 500. It reports EFBIG, the errno for
    // a file grown past its limit.
    const auto filled = applyPatch(image, patch, small);
    ASSERT_FALSE(filled.has_value());
    EXPECT_EQ(filled.error().kind, ErrorKind::WriteFailed);
    EXPECT_EQ(filled.error().systemError, EFBIG);
    EXPECT_EQ(filled.error().role, Role::Output);
}

TEST(OverlaySource, ReadsTheEditsOverTheBaseFromAnyOffset) {
    const std::vector<std::uint8_t> base = randomBytes(4, 300);
    const MemorySource source(base);
    // These edits sit on the edges of what is allowed: the second starts at 13, just where the
    // first ends (10 + 3), the third is empty, and the last ends at 290 + 10 = 300, the end of the
    // base.
    const std::vector<Edit> edits{{10, {1, 2, 3}}, {13, {4}}, {100, {}}, {290, randomBytes(5, 10)}};
    std::vector<std::uint8_t> expected = base;
    for (const Edit &edit : edits)
        std::ranges::copy(edit.bytes, expected.begin() + static_cast<std::ptrdiff_t>(edit.offset));
    const auto overlay = OverlaySource::over(source, edits);
    ASSERT_TRUE(overlay.has_value());
    EXPECT_EQ(overlay->size(), base.size());
    // Steps of 7 with three lengths put the ends of a read in different places around the edits.
    // From 7, 5 bytes stop inside the first edit and 40 bytes cover the first two whole; from 294
    // the read starts inside the last edit.
    for (std::uint64_t from = 0; from < base.size(); from += 7)
        for (const std::size_t count : {std::size_t{1}, std::size_t{5}, std::size_t{40}}) {
            // A read must not ask for bytes past the end, so the last ones are shortened: from 294
            // only 6 bytes are left, and 40 becomes 6.
            std::vector<std::uint8_t> part(std::min<std::size_t>(count, base.size() - from));
            ASSERT_TRUE(overlay->read(from, part).has_value());
            EXPECT_TRUE(std::ranges::equal(part, std::span(expected).subspan(from, part.size())))
                << from << "+" << count;
        }
}

TEST(OverlaySource, RefusesEditsThatOverlapOrRunPastTheEnd) {
    const std::vector<std::uint8_t> base(100);
    const MemorySource source(base);
    struct Case {
        std::vector<Edit> edits;
        std::uint64_t offset;
    };
    // The offset expected is that of the edit to blame. In turn: the first edit ends at 12, past
    // the second's start at 11; 10 comes after 20, out of order; 99 + 2 = 101 runs past the 100
    // bytes; and an edit at 101 is refused even though it is empty.
    for (const Case &bad : {Case{{{10, {1, 2}}, {11, {3}}}, 11}, Case{{{20, {1}}, {10, {2}}}, 10},
                            Case{{{99, {1, 2}}}, 99}, Case{{{101, {}}}, 101}}) {
        const auto overlay = OverlaySource::over(source, bad.edits);
        ASSERT_FALSE(overlay.has_value());
        EXPECT_EQ(overlay.error(), (Error{.kind = ErrorKind::BadEdit, .offset = bad.offset}));
    }
}

} // namespace

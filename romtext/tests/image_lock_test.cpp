// Load and Apply against another process that holds a lock on the image, as another Load or
// Apply of this program does: each waits a little, then fails saying another program is writing
// (or reading) the file and writes nothing; once the lock is let go the same command goes
// through. And a file system that keeps no locks at all.

#include "faulty_file_access.h"
#include "romtext/tests/command_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <utility>

namespace {

using namespace romtext;
using romtext::testing::CommandFixture;
using romtext::testing::failureOf;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// A forked child that opens a file, locks it with flock(operation) and holds the lock until it is
// told to let go, or on its own after letGoAfter.
class LockHolder {
public:
    LockHolder(const std::string &path, int operation, std::optional<milliseconds> letGoAfter) {
        std::array<int, 2> ready{};
        std::array<int, 2> release{};
        if (::pipe(ready.data()) != 0 || ::pipe(release.data()) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const char held = fd >= 0 && ::flock(fd, operation) == 0 ? 'y' : 'n';
            const bool told = ::write(ready[1], &held, 1) == 1;
            if (letGoAfter) {
                const timespec pause{0, static_cast<long>(letGoAfter->count()) * 1'000'000};
                ::nanosleep(&pause, nullptr);
            } else {
                char ignored = 0;
                static_cast<void>(::read(release[0], &ignored, 1)); // ends when the pipe closes
            }
            ::_exit(told ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char held = 'n';
        m_holding = m_child > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    LockHolder(LockHolder &&) = delete;
    LockHolder &operator=(LockHolder &&) = delete;
    ~LockHolder() { letGo(); }

    [[nodiscard]] bool holding() const { return m_holding; }

    // Tells the child to let go and waits until it has ended, and with it its lock.
    void letGo() {
        if (m_release >= 0)
            ::close(std::exchange(m_release, -1));
        if (m_child > 0)
            ::waitpid(std::exchange(m_child, -1), nullptr, 0);
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};

void expectLockedOut(const FieldError &error, const std::string &path, FieldFailure kind) {
    EXPECT_EQ(error.file, path);
    EXPECT_EQ(error.kind, kind);
    EXPECT_EQ(error.row, std::nullopt);
}

class ImageLock : public CommandFixture {
protected:
    static constexpr std::size_t Row = 13;
    static constexpr const char *EditText = "Locked out";
};

struct LockCase {
    std::string name;
    int operation;
    bool loadGoesThrough;
    FieldFailure applySays; // who Apply finds in its way
};

class ImageLockCase : public ImageLock, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ImageLockCase, KeepsTheCommandOutUntilItIsLetGo) {
    LockHolder holder(m_rom.path(), GetParam().operation, std::nullopt);
    ASSERT_TRUE(holder.holding());
    const Bytes before = m_rom.bytes();

    const auto loaded = ReadAllFields(m_control);
    EXPECT_EQ(loaded.has_value(), GetParam().loadGoesThrough);
    if (!loaded)
        expectLockedOut(loaded.error(), m_rom.path(), FieldFailure::LockedByWriter);

    edit(Row, EditText);
    const auto start = std::chrono::steady_clock::now();
    const auto written = write();
    const auto waited = std::chrono::steady_clock::now() - start;
    expectLockedOut(failureOf(written).error, m_rom.path(), GetParam().applySays);
    EXPECT_FALSE(failureOf(written).journalKept);
    EXPECT_EQ(m_rom.bytes(), before);
    // It tried again for a while rather than giving up at once, and not for long.
    EXPECT_GE(waited, milliseconds(250));
    EXPECT_LT(waited, milliseconds(2000));

    holder.letGo();
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_rom.bytes(), withEdits(before));
}

INSTANTIATE_TEST_SUITE_P(
    Holders, ImageLockCase,
    ::testing::Values(LockCase{"AnotherApply", LOCK_EX, false, FieldFailure::LockedByWriter},
                      LockCase{"AnotherLoad", LOCK_SH, true, FieldFailure::LockedByReader}),
    [](const auto &testCase) { return testCase.param.name; });

TEST_F(ImageLock, ALockLetGoWithinTheWaitIsTaken) {
    const Bytes before = m_rom.bytes();
    const LockHolder holder(m_rom.path(), LOCK_EX, milliseconds(100));
    ASSERT_TRUE(holder.holding());
    edit(Row, EditText);
    ASSERT_TRUE(write().has_value());
    EXPECT_EQ(m_rom.bytes(), withEdits(before));
}

// A file system that keeps no locks (NFS without a lock daemon, some FUSE mounts) refuses every
// flock with one of these; Load and Apply go on without the lock rather than leave such an image
// unusable.
class NoLocksKept : public ImageLock, public ::testing::WithParamInterface<int> {};

TEST_P(NoLocksKept, LoadAndApplyGoOnUnlocked) {
    romtext::testing::FaultyFileAccess files(
        SystemFileAccess(),
        romtext::testing::Fault{romtext::testing::FileCall::Flock, 1, {GetParam()}, true});
    ASCIIControl control(files);
    control.setRomPath(m_rom.path());
    const Bytes before = m_rom.bytes();

    auto loaded = ReadAllFields(control);
    ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
    EXPECT_EQ(loaded->knowledge.rowBytes, m_knowledge.rowBytes);
    edit(Row, EditText);
    const auto written =
        WriteEditedFields(control, m_pointers, m_edited, loaded->knowledge, IfChanged::Refuse);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(m_rom.bytes(), withEdits(before));
    EXPECT_TRUE(files.struck());
}

INSTANTIATE_TEST_SUITE_P(Refusals, NoLocksKept, ::testing::Values(ENOLCK, EOPNOTSUPP, ENOSYS),
                         [](const auto &testCase) {
                             switch (testCase.param) {
                             case ENOLCK:
                                 return std::string("NoLockDaemon");
                             case EOPNOTSUPP:
                                 return std::string("NotSupported");
                             default:
                                 return std::string("NotImplemented");
                             }
                         });

// Any other refusal is a failure of the command, which writes nothing.
TEST_F(ImageLock, AnotherRefusalFailsTheCommand) {
    romtext::testing::FaultyFileAccess files(
        SystemFileAccess(),
        romtext::testing::Fault{romtext::testing::FileCall::Flock, 1, {ENOMEM}, true});
    ASCIIControl control(files);
    control.setRomPath(m_rom.path());
    const Bytes before = m_rom.bytes();

    const auto loaded = ReadAllFields(control);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, FieldFailure::CannotLock);
    EXPECT_EQ(loaded.error().systemError, ENOMEM);
    edit(Row, EditText);
    const auto written =
        WriteEditedFields(control, m_pointers, m_edited, m_knowledge, IfChanged::Refuse);
    EXPECT_EQ(failureOf(written).error.kind, FieldFailure::CannotLock);
    EXPECT_EQ(m_rom.bytes(), before);
}

} // namespace

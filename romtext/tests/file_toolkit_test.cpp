// The file toolkit: a whole file read, and the new-file writer, which makes a file appear whole or
// not at all. Both run under the fault seam with each call failing in turn, and the writer over
// the real file system's links, hard links, FIFOs, pipes and owners. The test of another owner's
// file needs root, as the tests run.

#include "faulty_file_access.h"
#include "romtext/tests/fault_loop.h"
#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/file_toolkit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace romtext;
using romtext::testing::faultLoop;
using romtext::testing::FaultShape;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
using romtext::testing::ForwardingFileAccess;
using romtext::testing::namesUnder;
using romtext::testing::openDescriptorCount;
using romtext::testing::ScratchDir;
namespace fs = std::filesystem;
using Kind = FileError::Kind;
using Left = FileError::Left;

// A file that cannot be opened gives an empty string, which no comparison with the texts below
// mistakes for content. On a FIFO this reads until the last writer closes it.
std::string contentsOf(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The assertion needs a void function and leaves only this helper when it fails; the calling test
// runs on with the failure recorded.
void putText(const fs::path &path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    ASSERT_TRUE(file.good()) << path;
}

FileIdentity identityOf(const fs::path &path) {
    struct stat status {};
    // Follows symbolic links, so a link gives the identity of the file it leads to.
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return IdentityOf(status);
}

// What the target's file held before and what the writer puts there: lengths apart, so that a
// file cut short or left long shows.
std::string oldText() {
    std::string text(300, 'o');
    return text;
}

// The letters cycle, so a piece left out, repeated or moved shows even when the length is right,
// unless the shift is a multiple of 26.
std::string newText() {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(ReadFileFaults, GiveTheWholeFileOrAnErrorNamingIt) {
    const ScratchDir scratch;
    const fs::path list = scratch.path() / "list.csv";
    putText(list, newText());
    // The body runs once for each fault and has to judge either outcome by itself. A fault the
    // reader can recover from must still give the whole text; a hard one must give an error,
    // except on the close.
    const auto struck = faultLoop([&](FaultyFileAccess &files, FileCall call, const FaultShape &) {
        // The limit is the file's exact size, so a reader that treats the limit as exclusive fails
        // here as well.
        const auto read = ReadFile(files, list.string(), newText().size());
        if (read) {
            EXPECT_EQ(*read, newText());
            // A descriptor that only read loses nothing when its close fails.
            if (files.failedHard()) {
                EXPECT_EQ(call, FileCall::Close);
            }
            return;
        }
        // An error is right only after a hard failure, so giving up on a fault that could be
        // recovered from fails here.
        EXPECT_TRUE(files.failedHard());
        EXPECT_EQ(read.error().path, list.string());
        EXPECT_EQ(read.error().systemError, files.hardError());
    });
    // Compared as an exact set: a call that no fault reached would otherwise leave its error path
    // untested without notice.
    EXPECT_EQ(struck, (std::set{FileCall::Open, FileCall::Fstat, FileCall::Read, FileCall::Close}));
}

TEST(ReadFile, TakesAFileUpToItsLimitAndRefusesWhatIsNoFile) {
    const ScratchDir scratch;
    const fs::path list = scratch.path() / "list.csv";
    putText(list, newText());

    EXPECT_EQ(ReadFile(SystemFileAccess(), list.string(), newText().size()), newText());
    // The limit is inclusive: 1000 bytes pass with a limit of 1000 and are refused with 999. The
    // error carries the limit that applied.
    const auto tooLarge = ReadFile(SystemFileAccess(), list.string(), newText().size() - 1);
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(tooLarge.error().kind, Kind::TooLarge);
    EXPECT_EQ(tooLarge.error().limit, newText().size() - 1);

    // A directory can be opened for reading on Linux, so this refusal has a kind of its own
    // instead of CannotOpen.
    const auto folder = ReadFile(SystemFileAccess(), scratch.path().string(), newText().size());
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().kind, Kind::IsDirectory);

    const auto missing =
        ReadFile(SystemFileAccess(), (scratch.path() / "none.csv").string(), newText().size());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, Kind::CannotOpen);
    EXPECT_EQ(missing.error().systemError, ENOENT);
}

TEST(ReadAll, ReadsABorrowedDescriptorToItsEndAndLeavesItOpen) {
    std::array<int, 2> pipeEnds{};
    ASSERT_EQ(::pipe(pipeEnds.data()), 0);
    const std::string text = newText();
    // The text is written before anyone reads, which works because a Linux pipe buffers far more
    // than 1000 bytes. The write end must then be closed, or the read to the end would wait
    // forever.
    ASSERT_EQ(::write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(pipeEnds[1]);

    // The borrowing OpenFile is a temporary that is gone when this statement ends, so the check of
    // the descriptor below comes after its destructor.
    const auto read =
        ReadAll(OpenFile::Borrow(SystemFileAccess(), pipeEnds[0], "standard input"), text.size());

    EXPECT_EQ(read, text);
    // F_GETFD fails on a closed descriptor and changes nothing on an open one.
    EXPECT_NE(::fcntl(pipeEnds[0], F_GETFD), -1) << "a borrowed descriptor was closed";
    ::close(pipeEnds[0]);
}

// Where the target of a fault loop's write stands.
enum class Target {
    Existing,    // a file holding oldText()
    Absent,      // nothing
    ThroughLink, // a relative link to a file holding oldText() in a folder of its own
};

struct TargetCase {
    std::string name;
    Target target;
};

void PrintTo(const TargetCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class NewFileFaultLoop : public ::testing::TestWithParam<TargetCase> {};

TEST_P(NewFileFaultLoop, LeavesTheOldFileOrTheNewOneAndNothingElse) {
    const Target target = GetParam().target;
    const auto struck = faultLoop([&](FaultyFileAccess &files, FileCall call,
                                      const FaultShape &shape) {
        // Made anew for each fault, since the run before may have replaced the target.
        const ScratchDir scratch;
        const fs::path named = scratch.path() / "list.csv";
        // The path whose contents must change. It differs from the name given to the writer only
        // when that name is a link.
        fs::path real = named;
        if (target == Target::ThroughLink) {
            fs::create_directory(scratch.path() / "lists");
            // A relative link is read from the folder it stands in, here the scratch folder.
            fs::create_symlink("lists/real.csv", named);
            real = scratch.path() / "lists" / "real.csv";
        }
        if (target != Target::Absent)
            putText(real, oldText());
        // Listed before the write, so that afterwards the target's own name is the only one that
        // may have been added.
        std::set<std::string> names = namesUnder(scratch.path());

        const auto written = WriteNewFile(files, named.string(), newText());

        // A fault can strike after the new file has taken its name. The call then fails although
        // the new contents are there, and the error has to say so. The error is looked at only
        // when there is no success value.
        const bool replaced = written || written.error().left == Left::NewFileInPlace;
        // Adds a name only when the target was absent; otherwise the set already holds it.
        if (replaced)
            names.insert(real.lexically_relative(scratch.path()).string());
        EXPECT_EQ(namesUnder(scratch.path()), names) << "a temporary file left behind";
        if (target == Target::ThroughLink) {
            // Renaming over the name as given would have put a regular file in the link's place.
            EXPECT_TRUE(fs::is_symlink(named));
        }
        // An absent target that was not replaced needs no check of contents: the comparison of
        // names above already shows that it is still absent.
        if (replaced) {
            EXPECT_EQ(contentsOf(real), newText());
        } else if (target != Target::Absent) {
            EXPECT_EQ(contentsOf(real), oldText());
        }
        if (written) {
            // Only a clash of names, which the writer tries again, and the close of the folder,
            // which loses nothing, may fail without a word.
            if (files.failedHard()) {
                EXPECT_TRUE(call == FileCall::Close || shape.effects == std::vector<int>{EEXIST});
            }
            return;
        }
        // Without a fault the write has no reason to fail.
        ASSERT_TRUE(files.struck());
        const FileError &error = written.error();
        // The name the caller gave, not the link's destination or a temporary name.
        EXPECT_EQ(error.path, named.string());
        // What the error says about the target must agree with what was found on disk above.
        EXPECT_EQ(error.left, replaced ? Left::NewFileInPlace : Left::AsItWas);
        if (files.failedHard()) {
            EXPECT_EQ(error.systemError, files.hardError());
        } else {
            // A write that takes no bytes sets no errno, so there is only a kind to compare.
            EXPECT_EQ(error.kind, Kind::CannotWrite) << "only a write that took nothing";
        }
    });
    // The writer's every step, its flushes among them, met a fault.
    std::set<FileCall> steps{FileCall::Stat,   FileCall::Lstat, FileCall::Open,
                             FileCall::Write,  FileCall::Close, FileCall::Fdatasync,
                             FileCall::Rename, FileCall::Fsync};
    // Steps that depend on the layout: only a file that already exists has a mode to carry over,
    // and only a link has to be read.
    if (target != Target::Absent)
        steps.insert({FileCall::Fstat, FileCall::Fchmod});
    if (target == Target::ThroughLink)
        steps.insert(FileCall::Readlink);
    EXPECT_EQ(struck, steps);
}

INSTANTIATE_TEST_SUITE_P(Targets, NewFileFaultLoop,
                         ::testing::Values(TargetCase{"Existing", Target::Existing},
                                           TargetCase{"Absent", Target::Absent},
                                           TargetCase{"ThroughLink", Target::ThroughLink}),
                         [](const auto &testCase) { return testCase.param.name; });

// A folder laid out with links: each link's path and text, all from the scratch folder; the file
// they lead to, and whether it exists before the write.
struct LinkCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links; // the first is the target
    std::string real;
    bool realExists;
};

void PrintTo(const LinkCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class NewFileOverLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(NewFileOverLinks, ReplacesTheFileTheyNameAndKeepsEveryLink) {
    const ScratchDir scratch;
    const LinkCase &links = GetParam();
    fs::create_directory(scratch.path() / "a");
    fs::create_directory(scratch.path() / "b");
    for (const auto &[path, text] : links.links) {
        // A leading "/" is replaced by the scratch folder: "/b/real.csv" becomes the scratch path
        // followed by "b/real.csv". The slash has to go first, because joining a path with an
        // absolute one discards the left side.
        const std::string linkText =
            text.starts_with('/') ? (scratch.path() / text.substr(1)).string() : text;
        fs::create_symlink(linkText, scratch.path() / path);
    }
    const fs::path real = scratch.path() / links.real;
    if (links.realExists)
        putText(real, oldText());
    std::set<std::string> names = namesUnder(scratch.path());
    // Changes the set only for the dangling link, whose file the write is to make.
    names.insert(links.real);

    const auto written = WriteNewFile(
        SystemFileAccess(), (scratch.path() / links.links.front().first).string(), newText());

    ASSERT_TRUE(written.has_value()) << written.error().systemError;
    EXPECT_EQ(contentsOf(real), newText());
    // The chain has to be followed to its end: a link left at this path would mean that the writer
    // stopped too early.
    EXPECT_FALSE(fs::is_symlink(real));
    EXPECT_EQ(namesUnder(scratch.path()), names);
    for (const auto &[path, text] : links.links) {
        EXPECT_TRUE(fs::is_symlink(scratch.path() / path)) << path;
    }
}

// In the chain, "../b/second" read from a leads to b/second, and "real.csv" read from b leads to
// b/real.csv. Read from the scratch folder instead, "../b/second" would point outside it.
INSTANTIATE_TEST_SUITE_P(
    Links, NewFileOverLinks,
    ::testing::Values(
        LinkCase{"OneLink", {{"list.csv", "real.csv"}}, "real.csv", true},
        // Each relative link from the folder it stands in, not from the first link's.
        LinkCase{"ChainAcrossFolders",
                 {{"list.csv", "a/first"}, {"a/first", "../b/second"}, {"b/second", "real.csv"}},
                 "b/real.csv",
                 true},
        // "/" stands for the scratch folder: the link holds the whole path.
        LinkCase{"AbsoluteLink", {{"list.csv", "/b/real.csv"}}, "b/real.csv", true},
        LinkCase{
            "DanglingLinkMakesTheFileItNames", {{"list.csv", "a/real.csv"}}, "a/real.csv", false}),
    [](const auto &testCase) { return testCase.param.name; });

TEST(NewFile, TakesANameAsLongAsAFolderHolds) {
    const ScratchDir scratch;
    // The name already has the greatest length a folder entry may have, so a temporary name formed
    // by adding to it would be refused as too long.
    const fs::path target = scratch.path() / std::string(NAME_MAX, 'n');
    putText(target, oldText());

    ASSERT_TRUE(WriteNewFile(SystemFileAccess(), target.string(), newText()).has_value());
    EXPECT_EQ(contentsOf(target), newText());
    EXPECT_EQ(namesUnder(scratch.path()), std::set<std::string>{target.filename().string()});
}

TEST(NewFile, RefusesAnInputUnderAnyNameAndMakesNothing) {
    const ScratchDir scratch;
    const fs::path image = scratch.path() / "game.sfc";
    putText(image, oldText());
    fs::create_hard_link(image, scratch.path() / "hard.csv");
    fs::create_symlink("game.sfc", scratch.path() / "soft.csv");
    const std::set<std::string> names = namesUnder(scratch.path());
    // The identity is taken through the hard link and the name belongs to no file here, so a match
    // can come only from the identity, and the name in the error only from this entry.
    const std::vector<InputFile> inputs{{"other.sfc", identityOf(scratch.path() / "hard.csv")}};

    // Four ways to reach one file: its plain name, another spelling of the path, a hard link and a
    // symbolic link. Comparing path strings would catch none of them against "other.sfc".
    for (const std::string name : {"game.sfc", "./game.sfc", "hard.csv", "soft.csv"}) {
        SCOPED_TRACE(name);
        const std::string target = (scratch.path() / name).string();
        const auto written = WriteNewFile(SystemFileAccess(), target, newText(), inputs);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, Kind::SameFileAsInput);
        EXPECT_EQ(written.error().path, target);
        EXPECT_EQ(written.error().input, "other.sfc");
        // Checked after each name, so a refusal that came only after writing had begun would show.
        EXPECT_EQ(contentsOf(image), oldText());
        EXPECT_EQ(namesUnder(scratch.path()), names);
    }
}

// The real file system, except that another process makes a file at the name of the first file
// made through it, just before that call.
class NameTakenMeanwhile final : public ForwardingFileAccess {
public:
    int open(const char *path, int flags, mode_t mode) override {
        // Only the first call that may create a file is met this way, so the writer's next name is
        // free. The file is made through a stream and not through this class, so it does not lead
        // back here.
        if ((flags & O_CREAT) != 0 && m_taken.empty()) {
            m_taken = path;
            putText(m_taken, "theirs");
        }
        return ForwardingFileAccess::open(path, flags, mode);
    }

    [[nodiscard]] const fs::path &taken() const { return m_taken; }

private:
    fs::path m_taken;
};

TEST(NewFile, NeverTakesOverANameAnotherProcessMadeMeanwhile) {
    const ScratchDir scratch;
    const fs::path target = scratch.path() / "list.csv";
    putText(target, oldText());
    NameTakenMeanwhile files;

    ASSERT_TRUE(WriteNewFile(files, target.string(), newText()).has_value());

    EXPECT_EQ(contentsOf(target), newText());
    // An open that accepted an existing file would have overwritten this text, and a clean-up
    // after the clash could have deleted the file.
    EXPECT_EQ(contentsOf(files.taken()), "theirs");
    // Two names remain, the target and the other process's file; the writer's second temporary
    // file has become the target.
    EXPECT_EQ(namesUnder(scratch.path()),
              (std::set<std::string>{"list.csv", files.taken().filename().string()}));
}

TEST(NewFile, KeepsTheOwnerAndModeOfTheFileItReplaces) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner takes root";
    const ScratchDir scratch;
    const fs::path target = scratch.path() / "list.csv";
    putText(target, oldText());
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // Taken before the write for the check at the end. The old file exists until it is replaced,
    // so the new one cannot have been given the same inode.
    const FileIdentity old = identityOf(target);

    ASSERT_TRUE(WriteNewFile(SystemFileAccess(), target.string(), newText()).has_value());

    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1234U);
    EXPECT_EQ(status.st_gid, 5678U);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640U);
    EXPECT_EQ(contentsOf(target), newText());
    EXPECT_NE(IdentityOf(status), old) << "written in place, not replaced whole";
}

TEST(NewFile, GivesANewFileTheModeACreatedFileGets) {
    const ScratchDir scratch;
    const fs::path target = scratch.path() / "list.csv";
    // A created file normally asks for 0666, and 0666 without the bits of 027 is 0640. The mask
    // belongs to the whole process, so it is put back before an assertion can leave the test.
    const mode_t mask = ::umask(027);
    const auto written = WriteNewFile(SystemFileAccess(), target.string(), newText());
    ::umask(mask);

    ASSERT_TRUE(written.has_value());
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
}

TEST(NewFile, WritesAFifoDirectly) {
    const ScratchDir scratch;
    const fs::path fifo = scratch.path() / "list.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::set<std::string> names = namesUnder(scratch.path());
    std::string received;
    // Needs a thread of its own: opening a FIFO for writing waits until a reader has opened it,
    // and the reader in turn waits until the writer closes.
    std::thread reader([&] { received = contentsOf(fifo); });

    const auto written = WriteNewFile(SystemFileAccess(), fifo.string(), newText());
    // Joined before any assertion, because leaving the test with a joinable thread ends the
    // program. It also makes it valid to look at the received text.
    reader.join();

    ASSERT_TRUE(written.has_value()) << written.error().systemError;
    EXPECT_EQ(received, newText());
    // A rename would have put a regular file here, and the reader would have received nothing.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(namesUnder(scratch.path()), names);
}

TEST(NewFile, WritesStandardOutputDirectlyWhenItIsAPipe) {
    std::array<int, 2> pipeEnds{};
    ASSERT_EQ(::pipe(pipeEnds.data()), 0);
    // A child process does the writing so that the test program's own standard output stays where
    // it is.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool moved = ::dup2(pipeEnds[1], STDOUT_FILENO) == STDOUT_FILENO;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        // The child leaves through _exit and reports by its exit status, so it neither runs the
        // rest of the tests nor flushes output buffers copied from the parent.
        const bool written =
            moved && WriteNewFile(SystemFileAccess(), "/dev/stdout", newText()).has_value();
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // The parent's write end is closed by now. While it stayed open, the loop below would never
    // see the end of the pipe.
    std::string received;
    std::array<char, 512> buffer{};
    for (ssize_t got = 0; (got = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0;)
        received.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    // Waited for only after the pipe is drained, so a child blocked on a full pipe could not hold
    // up both sides.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(received, newText());
}

TEST(NewFile, ReadsBackWhatItWroteAndLeavesTheTargetUntilCommitted) {
    const ScratchDir scratch;
    const fs::path target = scratch.path() / "list.csv";
    putText(target, oldText());
    const std::set<std::string> names = namesUnder(scratch.path());
    const std::size_t descriptors = openDescriptorCount();

    // The dropped round comes first, because it expects the old text to be there still; after a
    // commit the target would hold the new one.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "dropped");
        {
            // The block ends the object's life before the checks below. Without a commit, its
            // destructor has to remove the temporary file and close the descriptors.
            auto file = NewFile::Begin(SystemFileAccess(), target.string());
            ASSERT_TRUE(file.has_value());
            // A regular target goes through a temporary file, unlike the FIFO and the pipe above.
            ASSERT_FALSE(file->direct());
            ASSERT_TRUE(file->Write(newText()).has_value());
            std::string back(newText().size(), '\0');
            // Reads from offset 0 without moving the file position. It works only if the
            // descriptor was opened for reading as well as writing.
            EXPECT_EQ(SystemFileAccess().pread(file->file().fd(), back.data(), back.size(), 0),
                      static_cast<ssize_t>(back.size()));
            EXPECT_EQ(back, newText());
            // The complete text has been written by now, yet the target must not change before
            // Commit.
            EXPECT_EQ(contentsOf(target), oldText());
            if (commit) {
                EXPECT_TRUE(file->Commit().has_value());
            }
        }
        EXPECT_EQ(contentsOf(target), commit ? newText() : oldText());
        EXPECT_EQ(namesUnder(scratch.path()), names);
        EXPECT_EQ(openDescriptorCount(), descriptors);
    }
}

} // namespace

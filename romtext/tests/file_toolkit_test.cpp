// The file toolkit: a whole file read, under the fault seam with each call failing in turn.

#include "faulty_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/file_toolkit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace romtext;
using romtext::testing::Fault;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
using romtext::testing::FileCalls;
using romtext::testing::nameOf;
using romtext::testing::openDescriptorCount;
using romtext::testing::ScratchDir;
using romtext::testing::ShortTransfer;
namespace fs = std::filesystem;
using Kind = FileError::Kind;

void putText(const fs::path &path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    ASSERT_TRUE(file.good()) << path;
}

// A file's text, long enough that a read in halves shows.
const std::string NewText = [] {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}();

// Which calls a shape of fault can strike.
enum class Strikes {
    AnyCall,
    Transfers,   // only a read or a write moves part of its bytes
    Interrupted, // a read, a write or an open (of a FIFO, say) can be interrupted
    Opens,       // only an open that makes a file finds its name taken
};

// How a fault behaves from the call it first strikes.
struct Shape {
    std::string name;
    std::vector<int> effects;
    bool lastRepeats;
    Strikes strikes;
};

const std::vector<Shape> &shapes() {
    static const std::vector<Shape> all{
        {"fails once", {EIO}, false, Strikes::AnyCall},
        {"fails from then on", {EIO}, true, Strikes::AnyCall},
        {"is interrupted once", {EINTR}, false, Strikes::Interrupted},
        {"moves half once", {ShortTransfer}, false, Strikes::Transfers},
        {"moves half from then on", {ShortTransfer}, true, Strikes::Transfers},
        {"moves half, then the disk is full", {ShortTransfer, ENOSPC}, true, Strikes::Transfers},
        {"finds the name taken once", {EEXIST}, false, Strikes::Opens},
        {"finds every name taken", {EEXIST}, true, Strikes::Opens},
    };
    return all;
}

bool strikes(const Shape &shape, FileCall call) {
    const bool transfer = call == FileCall::Read || call == FileCall::Write;
    switch (shape.strikes) {
    case Strikes::AnyCall:
        return true;
    case Strikes::Transfers:
        return transfer;
    case Strikes::Interrupted:
        return transfer || call == FileCall::Open;
    case Strikes::Opens:
        return call == FileCall::Open;
    }
    return false;
}

// Far more calls than a whole-file read or write makes: a loop that gets here never ends.
constexpr int CallLimit = 500;

// Runs body once for every call number of every call and shape of fault, each time with a fresh
// seam, until the fault is no longer met; checks that no run leaves a descriptor open, and gives
// the calls the faults met.
template <typename Body> std::set<FileCall> faultLoop(Body body) {
    std::set<FileCall> struck;
    for (const FileCall call : FileCalls) {
        for (const Shape &shape : shapes()) {
            if (!strikes(shape, call))
                continue;
            for (int nth = 1; nth < CallLimit; ++nth) {
                SCOPED_TRACE(nameOf(call) + " call " + std::to_string(nth) + " " + shape.name);
                FaultyFileAccess files(SystemFileAccess(),
                                       Fault{call, nth, shape.effects, shape.lastRepeats});
                const std::size_t descriptors = openDescriptorCount();
                body(files, call, shape);
                EXPECT_EQ(files.openDescriptors(), 0U);
                EXPECT_EQ(openDescriptorCount(), descriptors);
                if (::testing::Test::HasFailure())
                    return struck;
                if (!files.struck())
                    break;
                struck.insert(call);
                EXPECT_LT(nth + 1, CallLimit) << "the fault loop did not end";
            }
        }
    }
    return struck;
}

TEST(ReadFileFaults, GiveTheWholeFileOrAnErrorNamingIt) {
    const ScratchDir scratch;
    const fs::path list = scratch.path() / "list.csv";
    putText(list, NewText);
    const auto struck = faultLoop([&](FaultyFileAccess &files, FileCall call, const Shape &) {
        const auto read = ReadFile(files, list.string(), NewText.size());
        if (read) {
            EXPECT_EQ(*read, NewText);
            // A descriptor that only read loses nothing when its close fails.
            if (files.failedHard()) {
                EXPECT_EQ(call, FileCall::Close);
            }
            return;
        }
        EXPECT_TRUE(files.failedHard());
        EXPECT_EQ(read.error().path, list.string());
        EXPECT_EQ(read.error().systemError, files.hardError());
    });
    EXPECT_EQ(struck, (std::set{FileCall::Open, FileCall::Fstat, FileCall::Read, FileCall::Close}));
}

TEST(ReadFile, TakesAFileUpToItsLimitAndRefusesWhatIsNoFile) {
    const ScratchDir scratch;
    const fs::path list = scratch.path() / "list.csv";
    putText(list, NewText);

    EXPECT_EQ(ReadFile(SystemFileAccess(), list.string(), NewText.size()), NewText);
    const auto tooLarge = ReadFile(SystemFileAccess(), list.string(), NewText.size() - 1);
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(tooLarge.error().kind, Kind::TooLarge);
    EXPECT_EQ(tooLarge.error().limit, NewText.size() - 1);

    const auto folder = ReadFile(SystemFileAccess(), scratch.path().string(), NewText.size());
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().kind, Kind::IsDirectory);

    const auto missing =
        ReadFile(SystemFileAccess(), (scratch.path() / "none.csv").string(), NewText.size());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, Kind::CannotOpen);
    EXPECT_EQ(missing.error().systemError, ENOENT);
}

} // namespace

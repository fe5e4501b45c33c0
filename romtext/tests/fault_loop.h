#pragma once

// The loop that fails every call of the file-access seam in turn, in every shape a failure takes,
// for the commands that write a new file: one run per call number, each with a fresh seam, until
// a run no longer meets the fault.

#include "faulty_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace romtext::testing {

// Which calls a shape of fault can strike.
enum class Strikes {
    AnyCall,
    Transfers,   // only a call that moves bytes moves part of them
    Interrupted, // a call that moves bytes or an open (of a FIFO, say) can be interrupted
    Opens,       // only an open that makes a file finds its name taken
};

// How a fault behaves from the call it first strikes.
struct FaultShape {
    std::string name;
    std::vector<int> effects;
    bool lastRepeats;
    Strikes strikes;
};

inline const std::vector<FaultShape> &faultShapes() {
    static const std::vector<FaultShape> all{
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

inline bool strikes(const FaultShape &shape, FileCall call) {
    const bool transfer = call == FileCall::Read || call == FileCall::Write ||
                          call == FileCall::Pread || call == FileCall::Pwrite ||
                          call == FileCall::CopyFileRange;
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

// Runs body once for every call number of every call and shape of fault, each time with a fresh
// seam over the real file system, until the fault is no longer met or callLimit calls of the kind
// were tried (far more than any command makes: a loop that gets there never ends); checks that
// no run leaves a descriptor open, and gives the calls the faults met.
template <typename Body> std::set<FileCall> faultLoop(Body body, int callLimit = 500) {
    std::set<FileCall> struck;
    for (const FileCall call : FileCalls) {
        for (const FaultShape &shape : faultShapes()) {
            if (!strikes(shape, call))
                continue;
            for (int nth = 1; nth < callLimit; ++nth) {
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
                EXPECT_LT(nth + 1, callLimit) << "the fault loop did not end";
            }
        }
    }
    return struck;
}

// Every name under a folder, hidden ones and those in its folders included, as paths from it.
inline std::set<std::string> namesUnder(const std::filesystem::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

} // namespace romtext::testing

// patch_memory SOURCE TARGET SCRATCH: makes the BPS patch from SOURCE to TARGET into the file
// SCRATCH.bps, applies it to SOURCE into SCRATCH, and takes SOURCE's digests with and without a
// 512-byte header, as the command-line tool will; then writes its peak resident memory in KiB
// into SCRATCH.peak. Run by the benchmark as a process of its own, so that the peak is the
// operations' and the library's alone: the kernel's own high-water mark of the process's memory
// (VmHWM), since the resource usage the parent gets also counts the memory it had itself when it
// started the process. Exits 1 when an operation fails.

#include "patches/apply_patch.h"
#include "patches/digests.h"
#include "patches/fd_bytes.h"
#include "patches/make_patch.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

using namespace patches;

bool work(const char *sourcePath, const char *targetPath, const std::string &scratch) {
    const int sourceFd = ::open(sourcePath, O_RDONLY | O_CLOEXEC);
    const int targetFd = ::open(targetPath, O_RDONLY | O_CLOEXEC);
    const int patchFd =
        ::open((scratch + ".bps").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int outputFd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (sourceFd < 0 || targetFd < 0 || patchFd < 0 || outputFd < 0)
        return false;
    const auto source = FdSource::over(sourceFd);
    const auto target = FdSource::over(targetFd);
    FdSink sink(patchFd);
    if (!source || !target || !makePatch(PatchFormat::Bps, *source, *target, sink))
        return false;
    const auto patch = FdSource::over(patchFd);
    auto output = FdOutput::over(outputFd);
    return patch && output && applyPatch(*source, *patch, *output) &&
           digestSource(*source, 512).has_value();
}

} // namespace

// The line "VmHWM:  N kB" of /proc/self/status.
bool writePeak(const std::string &path) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) {
            std::ofstream peak(path);
            peak << std::stol(line.substr(6)) << "\n";
            return static_cast<bool>(peak);
        }
    return false;
}

int main(int argc, char **argv) {
    if (argc != 4)
        return 2;
    return work(argv[1], argv[2], argv[3]) && writePeak(std::string(argv[3]) + ".peak") ? 0 : 1;
}

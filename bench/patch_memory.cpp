// patch_memory SOURCE TARGET SCRATCH: makes the BPS patch from SOURCE to TARGET into the file
// SCRATCH.bps, applies it to SOURCE into SCRATCH, and takes SOURCE's digests with and without a
// 512-byte header, as the command-line tool will. Run by the benchmark as a process of its own,
// whose peak resident memory is the operations' and the library's, nothing else's. Exits 1 when
// an operation fails.

#include "patches/apply_patch.h"
#include "patches/digests.h"
#include "patches/fd_bytes.h"
#include "patches/make_patch.h"

#include <fcntl.h>
#include <unistd.h>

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

int main(int argc, char **argv) {
    if (argc != 4)
        return 2;
    return work(argv[1], argv[2], argv[3]) ? 0 : 1;
}

// Making, applying and naming patches of two large images, against the floors of the same file
// work: reading both images once with their CRC32s, copying the image, and md5sum, sha1sum and
// sha256sum run one after another. Patch_PeakMemory runs the three operations in a process of
// their own (patch_memory) and reports its peak resident memory, which must stay flat as the
// images grow.

#include "patches/apply_patch.h"
#include "patches/crc32.h"
#include "patches/digests.h"
#include "patches/fd_bytes.h"
#include "patches/make_patch.h"
#include "patches/memory_bytes.h"

#include "processes.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace patches;

constexpr std::uint64_t Mib = std::uint64_t{1024} * 1024;

// Adds O_CLOEXEC to every open, so the programs the benchmarks start do not inherit the
// descriptors. The mode 0600 matters only when flags hold O_CREAT and the file is new.
int openOrThrow(const std::filesystem::path &path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    return fd;
}

// A clean image and an edited one of a size, in a folder of the run's own, and a file to write
// results into: the edited image differs in 32 bytes every 256 KiB and holds a run of 64 KiB of
// one byte, as a translation with a new font might. Made once a run, left in the page cache.
class ImagePair {
public:
    explicit ImagePair(std::uint64_t mib);
    // Neither copied nor moved: the destructor closes the descriptors and removes the folder,
    // which a second owner would do again.
    ImagePair(const ImagePair &) = delete;
    ImagePair &operator=(const ImagePair &) = delete;
    ImagePair(ImagePair &&) = delete;
    ImagePair &operator=(ImagePair &&) = delete;
    ~ImagePair();

    std::filesystem::path dir;
    std::filesystem::path source;
    std::filesystem::path target;
    std::filesystem::path output;
    int sourceFd = -1;
    int targetFd = -1;
    int outputFd = -1;
    std::vector<std::uint8_t> bps; // the BPS patch from source to target
    std::vector<std::uint8_t> ips; // and the IPS one, where IPS can say it
};

ImagePair::ImagePair(std::uint64_t mib) {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string;
    // afterwards it holds the folder's real name.
    std::string pattern = std::filesystem::temp_directory_path() / "varnook-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    dir = pattern;
    source = dir / "clean.sfc";
    target = dir / "edited.sfc";
    output = dir / "result.sfc";
    sourceFd = openOrThrow(source, O_RDWR | O_CREAT);
    targetFd = openOrThrow(target, O_RDWR | O_CREAT);
    outputFd = openOrThrow(output, O_RDWR | O_CREAT);
    // One MiB of 8-byte words, 131072 of them, filled and written as a block, so building a 64 MiB
    // image takes no more memory than an 8 MiB one.
    std::vector<std::uint64_t> words(Mib / sizeof(std::uint64_t));
    // The fixed start gives the same image on every run. It must not be zero, since the shifts and
    // XORs below would then yield zeros for ever. The state carries on from chunk to chunk, so the
    // chunks differ.
    std::uint64_t state = 0x9E3779B97F4A7C15U;
    for (std::uint64_t chunk = 0; chunk < mib; ++chunk) {
        for (std::uint64_t &word : words) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const auto offset = static_cast<off_t>(chunk * Mib);
        if (::pwrite(sourceFd, words.data(), Mib, offset) != static_cast<ssize_t>(Mib))
            throw std::system_error(errno, std::generic_category(), "pwrite");
        // The clean chunk is already on file here, so the same buffer can be edited in place for
        // the target. The next pass refills every word, so no edit carries over.
        auto *bytes = reinterpret_cast<std::uint8_t *>(words.data());
        // at takes 0, 262144, 524288 and 786432: four edits a MiB, or 1024 changed bytes in an 8
        // MiB image. XOR with a value other than zero changes a byte whatever it held, so each
        // edit is a real difference.
        for (std::uint64_t at = 0; at < Mib; at += 256 * std::uint64_t{1024})
            for (std::uint64_t i = 0; i < 32; ++i)
                bytes[at + 1000 + i] ^= 0xA5;
        // Only the second MiB gets the run, at image offsets 1052672 to 1118207. It starts after
        // the first edit, which ends at byte 1031 of the chunk, and stops before the second, so it
        // hides neither.
        if (chunk == 1)
            std::fill_n(bytes + 4096, 64 * 1024U, 0x20);
        if (::pwrite(targetFd, words.data(), Mib, offset) != static_cast<ssize_t>(Mib))
            throw std::system_error(errno, std::generic_category(), "pwrite");
    }
    const FdSource clean = *FdSource::over(sourceFd);
    const FdSource edited = *FdSource::over(targetFd);
    MemorySink bpsSink;
    MemorySink ipsSink;
    if (!makePatch(PatchFormat::Bps, clean, edited, bpsSink))
        throw std::runtime_error("cannot make the BPS patch");
    bps = bpsSink.bytes();
    // A refusal is no error here: IPS offsets have three bytes and end at 16 MiB, while the 64 MiB
    // pair has edits beyond that. ips then stays empty.
    if (makePatch(PatchFormat::Ips, clean, edited, ipsSink))
        ips = ipsSink.bytes();
}

ImagePair::~ImagePair() {
    ::close(sourceFd);
    ::close(targetFd);
    ::close(outputFd);
    // The overload with an error code keeps a failed removal from throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Makes the pair on the first call for a size and returns the same one afterwards. The benchmarks
// call it before their timed loop, so making the images is not measured. The static map destroys
// the pairs, and with them their folders, when the process exits.
const ImagePair &pairOf(const benchmark::State &state) {
    static std::map<std::int64_t, std::unique_ptr<ImagePair>> pairs;
    auto &pair = pairs[state.range(0)];
    if (!pair)
        pair = std::make_unique<ImagePair>(static_cast<std::uint64_t>(state.range(0)));
    return *pair;
}

// Wall-clock time is what counts here, because the CPU time of this process would leave out the
// work of the programs that some of these benchmarks start.
void imageSizes(benchmark::internal::Benchmark *bench) {
    bench->ArgName("MiB")->Arg(8)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// For the IPS benchmarks: 8 MiB lies within reach of IPS offsets, 64 MiB does not.
void smallImage(benchmark::internal::Benchmark *bench) {
    bench->ArgName("MiB")->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// Reads a file a chunk at a time, as the library does, keeping its CRC32.
bool readWithCrc(int fd, std::vector<std::uint8_t> &buffer, std::uint32_t &crc) {
    for (off_t at = 0;; at += static_cast<off_t>(buffer.size())) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // Only the bytes just read go in; after a short last read, the rest of the buffer still
        // holds the chunk before.
        crc = crc32(crc, std::span(buffer).first(static_cast<std::size_t>(got)));
    }
}

void Patch_ReadBoth(benchmark::State &state) {
    const ImagePair &pair = pairOf(state);
    std::vector<std::uint8_t> buffer(ChunkSize);
    for ([[maybe_unused]] auto _ : state) {
        std::uint32_t sourceCrc = 0;
        std::uint32_t targetCrc = 0;
        if (!readWithCrc(pair.sourceFd, buffer, sourceCrc) ||
            !readWithCrc(pair.targetFd, buffer, targetCrc))
            state.SkipWithError("a read failed");
        benchmark::DoNotOptimize(sourceCrc + targetCrc);
    }
}
BENCHMARK(Patch_ReadBoth)->Apply(imageSizes);

// Each pass starts from an empty sink, so the time includes growing the patch in memory but no
// writing of it to a file.
void makeEach(benchmark::State &state, PatchFormat format) {
    const ImagePair &pair = pairOf(state);
    const FdSource source = *FdSource::over(pair.sourceFd);
    const FdSource target = *FdSource::over(pair.targetFd);
    for ([[maybe_unused]] auto _ : state) {
        MemorySink patch;
        if (!makePatch(format, source, target, patch))
            state.SkipWithError("makePatch failed");
        benchmark::DoNotOptimize(patch.bytes().data());
    }
}

void Patch_MakeBps(benchmark::State &state) {
    makeEach(state, PatchFormat::Bps);
}
BENCHMARK(Patch_MakeBps)->Apply(imageSizes);

void Patch_MakeIps(benchmark::State &state) {
    makeEach(state, PatchFormat::Ips);
}
BENCHMARK(Patch_MakeIps)->Apply(smallImage);

// Copies the clean image into the result file a chunk at a time: the floor under applying.
void Patch_Copy(benchmark::State &state) {
    const ImagePair &pair = pairOf(state);
    std::vector<std::uint8_t> buffer(ChunkSize);
    for ([[maybe_unused]] auto _ : state) {
        // Emptied first, so that each pass grows the file anew and nothing longer is left from an
        // earlier result in the shared output file.
        bool copied = ::ftruncate(pair.outputFd, 0) == 0;
        for (off_t at = 0; copied;) {
            const ssize_t got = ::pread(pair.sourceFd, buffer.data(), buffer.size(), at);
            // Zero is the end of the image and a success; a negative count is a failed read.
            if (got <= 0) {
                copied = got == 0;
                break;
            }
            // A short write counts as a failure and ends the loop through its condition.
            copied =
                ::pwrite(pair.outputFd, buffer.data(), static_cast<std::size_t>(got), at) == got;
            at += got;
        }
        if (!copied)
            state.SkipWithError("the copy failed");
    }
}
BENCHMARK(Patch_Copy)->Apply(imageSizes);

// The patch comes from memory, so the file work timed is that on the image and the result file,
// the same two files Patch_Copy uses.
void applyEach(benchmark::State &state, PatchFormat format) {
    const ImagePair &pair = pairOf(state);
    const FdSource image = *FdSource::over(pair.sourceFd);
    const MemorySource patch(format == PatchFormat::Bps ? pair.bps : pair.ips);
    for ([[maybe_unused]] auto _ : state) {
        FdOutput output = *FdOutput::over(pair.outputFd);
        if (!applyPatch(image, patch, output))
            state.SkipWithError("applyPatch failed");
    }
}

void Patch_ApplyBps(benchmark::State &state) {
    applyEach(state, PatchFormat::Bps);
}
BENCHMARK(Patch_ApplyBps)->Apply(imageSizes);

void Patch_ApplyIps(benchmark::State &state) {
    applyEach(state, PatchFormat::Ips);
}
BENCHMARK(Patch_ApplyIps)->Apply(smallImage);

// header is the number of leading bytes to treat as a header, 0 for none. The generated image has
// no real one; 512 just makes digestSource do the work a headered image needs.
void digestEach(benchmark::State &state, std::uint64_t header) {
    const ImagePair &pair = pairOf(state);
    const FdSource image = *FdSource::over(pair.sourceFd);
    for ([[maybe_unused]] auto _ : state) {
        const auto digests = digestSource(image, header);
        if (!digests)
            state.SkipWithError("digestSource failed");
        benchmark::DoNotOptimize(digests->whole.sha256);
    }
}

void Patch_Digests(benchmark::State &state) {
    digestEach(state, 0);
}
BENCHMARK(Patch_Digests)->Apply(imageSizes);

void Patch_DigestsHeadered(benchmark::State &state) {
    digestEach(state, 512);
}
BENCHMARK(Patch_DigestsHeadered)->Apply(imageSizes);

// Each program opens and reads the image for itself, so this time includes three process starts
// and three full reads.
void Patch_Coreutils(benchmark::State &state) {
    const ImagePair &pair = pairOf(state);
    for ([[maybe_unused]] auto _ : state)
        for (const char *program : {"md5sum", "sha1sum", "sha256sum"})
            if (!bench::runProgram({program, pair.source.string()}))
                state.SkipWithError("a coreutils program failed");
}
BENCHMARK(Patch_Coreutils)->Apply(imageSizes);

void Patch_PeakMemory(benchmark::State &state) {
    const ImagePair &pair = pairOf(state);
    // patch_memory adds .bps and .peak to this name for its other files. All of them lie in the
    // pair's folder and go when it is removed.
    const std::filesystem::path scratch = pair.dir / "memory";
    long peakKib = 0;
    for ([[maybe_unused]] auto _ : state) {
        if (!bench::runProgram(
                {PATCH_MEMORY, pair.source.string(), pair.target.string(), scratch.string()}))
            state.SkipWithError("patch_memory failed");
        // patch_memory writes this file as its last step, in KiB. Each pass overwrites it, so the
        // counter shows the last pass's peak, not a mean.
        std::ifstream peak(scratch.string() + ".peak");
        peak >> peakKib;
    }
    // KiB to MiB: 20480 would be reported as 20. This counter is the result to compare between the
    // two sizes; the time is that of the whole child process.
    state.counters["peak_MiB"] = static_cast<double>(peakKib) / 1024.0;
}
BENCHMARK(Patch_PeakMemory)->Apply(imageSizes);

} // namespace

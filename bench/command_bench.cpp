// The two commands as the window runs them over all 35 rows: Load (ReadAllFields), with its lock
// and what it learns of the image, and Apply (WriteEditedFields) of every row, with its lock, its
// check of the image against what Load learnt, its journal and its flushes to the device. Apply
// runs again with flushes that do nothing, the check and the journal run alone, so that each is
// priced by its absence; and the raw calls a safe Apply cannot do without (one read of the span
// under a lock, the journal made and removed, an open, a write and a close a field) are its
// floor.

#include "bench_rom.h"

#include "romtext/ascii_control.h"
#include "romtext/field_commands.h"
#include "romtext/file_access.h"
#include "romtext/journal.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/forwarding_file_access.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

using bench::BenchRom;
using bench::imageOf;
using bench::imageSizes;

// The real file system, but flushes that put nothing on the device.
class NoFlush final : public romtext::testing::ForwardingFileAccess {
public:
    int fdatasync(int /*fd*/) override { return 0; }
    int fsync(int /*fd*/) override { return 0; }
};

// What Load knows of the image, for the Apply that follows it.
romtext::ImageKnowledge loadedKnowledge(benchmark::State &state,
                                        const romtext::ASCIIControl &control) {
    auto loaded = romtext::ReadAllFields(control);
    if (!loaded) {
        state.SkipWithError(shown(loaded.error()).c_str());
        return {};
    }
    return std::move(loaded->knowledge);
}

// Apply of every row through files, over what Load knew, from boxes holding the fields' texts
// and boxes holding other texts in turn, so that every Apply writes every field: each checks the
// image against what the one before wrote.
void applyEveryRow(benchmark::State &state, romtext::FileAccess &files) {
    const BenchRom &rom = imageOf(state);
    romtext::ASCIIControl control(files);
    control.setRomPath(rom.image.path());
    const bench::BenchBoxes texts(rom);
    const bench::BenchBoxes others(rom, bench::BenchBoxes::Texts::Others);
    romtext::ImageKnowledge knowledge = loadedKnowledge(state, control);
    // A run before may have left the other texts in the image.
    bool other = knowledge.rowBytes.front() == rom.fieldBytes.front();
    for ([[maybe_unused]] auto _ : state) {
        const auto written = romtext::WriteEditedFields(control, (other ? others : texts).pointers,
                                                        romtext::RowSet().set(), knowledge,
                                                        romtext::IfChanged::Refuse);
        if (!written || written->written.count() != romtext::FieldCount) {
            state.SkipWithError("Apply failed, found the image changed or wrote too little");
            return;
        }
        other = !other;
    }
}

void Load_Command(benchmark::State &state) {
    romtext::ASCIIControl control;
    control.setRomPath(imageOf(state).image.path());
    for ([[maybe_unused]] auto _ : state) {
        auto loaded = romtext::ReadAllFields(control);
        if (!loaded) {
            state.SkipWithError(shown(loaded.error()).c_str());
            return;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(Load_Command)->Apply(imageSizes);

void Apply_Command(benchmark::State &state) {
    applyEveryRow(state, romtext::SystemFileAccess());
}
BENCHMARK(Apply_Command)->Apply(imageSizes);

void Apply_CommandNoFlush(benchmark::State &state) {
    NoFlush files;
    applyEveryRow(state, files);
}
BENCHMARK(Apply_CommandNoFlush)->Apply(imageSizes);

// The check before Apply's first byte alone: an Apply over a knowledge of nothing, which opens the
// image, locks it, reads the span of every field, finds every row changed and writes nothing.
void Apply_CheckOnly(benchmark::State &state) {
    const BenchRom &rom = imageOf(state);
    romtext::ASCIIControl control;
    control.setRomPath(rom.image.path());
    const bench::BenchBoxes boxes(rom);
    for ([[maybe_unused]] auto _ : state) {
        romtext::ImageKnowledge nothing;
        const auto refused = romtext::WriteEditedFields(
            control, boxes.pointers, romtext::RowSet().set(), nothing, romtext::IfChanged::Refuse);
        if (refused || !std::holds_alternative<romtext::ChangedOnDisk>(refused.error())) {
            state.SkipWithError("the check did not find the image changed");
            return;
        }
    }
}
BENCHMARK(Apply_CheckOnly)->Apply(imageSizes);

// The journal of every row's write alone, made and removed with its flushes: what all or nothing
// costs an Apply.
void Apply_JournalAlone(benchmark::State &state) {
    const BenchRom &rom = imageOf(state);
    romtext::Journal journal{static_cast<std::int64_t>(rom.image.bytes().size()), "bench", 1, {}};
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        journal.entries.push_back({romtext::FieldTable.at(row).firstPosition,
                                   std::vector<std::uint8_t>(rom.fieldBytes.at(row).size(), 0x71),
                                   rom.fieldBytes.at(row)});
    }
    for ([[maybe_unused]] auto _ : state) {
        auto file =
            romtext::JournalFile::Begin(romtext::SystemFileAccess(), rom.image.path(), journal);
        if (!file || !file->End()) {
            state.SkipWithError("the journal could not be written or removed");
            return;
        }
    }
}
BENCHMARK(Apply_JournalAlone)->Apply(imageSizes);

// The raw calls under a safe Apply of every row, without flushes: the image opened, checked and
// locked and the span of every field read once; the journal made, written and closed beside it;
// an open, a check, a write and a close a field; the journal removed.
void Apply_SafeFloor(benchmark::State &state) {
    const BenchRom &rom = imageOf(state);
    const std::string path = rom.image.path();
    const std::string journalPath = romtext::JournalPath(path);
    const romtext::FieldSpec &first = romtext::FieldTable.front();
    const std::size_t span = static_cast<std::size_t>(romtext::FieldTable.back().lastPosition()) -
                             static_cast<std::size_t>(first.firstPosition) + 1;
    std::vector<std::uint8_t> read(span);
    const std::vector<std::uint8_t> journal(2 * span, 0x42);
    for ([[maybe_unused]] auto _ : state) {
        struct stat status {};
        const int image = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        bool done = image >= 0 && ::fstat(image, &status) == 0 && ::flock(image, LOCK_EX) == 0 &&
                    ::lstat(journalPath.c_str(), &status) != 0 &&
                    ::pread(image, read.data(), span, first.firstPosition - 1) ==
                        static_cast<ssize_t>(span);
        const int written =
            ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        done = done && written >= 0 &&
               ::write(written, journal.data(), journal.size()) ==
                   static_cast<ssize_t>(journal.size()) &&
               ::close(written) == 0;
        for (std::size_t row = 0; row < romtext::FieldCount && done; ++row) {
            const int field = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            const std::vector<std::uint8_t> &bytes = rom.fieldBytes.at(row);
            done = field >= 0 && ::fstat(field, &status) == 0 &&
                   ::pwrite(field, bytes.data(), bytes.size(),
                            romtext::FieldTable.at(row).firstPosition - 1) ==
                       static_cast<ssize_t>(bytes.size()) &&
                   ::close(field) == 0;
        }
        done = ::unlink(journalPath.c_str()) == 0 && ::close(image) == 0 && done;
        if (!done) {
            state.SkipWithError("a raw call failed");
            return;
        }
    }
}
BENCHMARK(Apply_SafeFloor)->Apply(imageSizes);

} // namespace

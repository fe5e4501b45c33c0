// The two commands as the window runs them over all 35 rows: Load (ReadAllFields), with its lock
// and what it learns of the image, and Apply (WriteEditedFields) of every row, with its lock, its
// check of the image against what Load learnt and its flush to the device. Apply runs again
// with a flush that does nothing, and the check runs alone, so that each is priced by its
// absence.

#include "bench_rom.h"

#include "romtext/ascii_control.h"
#include "romtext/field_commands.h"
#include "romtext/file_access.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/forwarding_file_access.h"

#include <benchmark/benchmark.h>

#include <string>
#include <variant>

namespace {

using bench::BenchRom;
using bench::imageOf;
using bench::imageSizes;

// The real file system, but a flush that puts nothing on the device.
class NoFlush final : public romtext::testing::ForwardingFileAccess {
public:
    int fdatasync(int /*fd*/) override { return 0; }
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

// Apply of every row through files, from boxes holding the fields' texts, over what Load knew:
// each Apply checks the image against what the one before wrote.
void applyEveryRow(benchmark::State &state, romtext::FileAccess &files) {
    const BenchRom &rom = imageOf(state);
    romtext::ASCIIControl control(files);
    control.setRomPath(rom.image.path());
    const bench::BenchBoxes boxes(rom);
    romtext::ImageKnowledge knowledge = loadedKnowledge(state, control);
    for ([[maybe_unused]] auto _ : state) {
        const auto written =
            romtext::WriteEditedFields(control, boxes.pointers, romtext::RowSet().set(), knowledge,
                                       romtext::IfChanged::Refuse);
        if (!written) {
            state.SkipWithError("Apply failed or found the image changed");
            return;
        }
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

} // namespace

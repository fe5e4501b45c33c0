// varnook-text's commands run as a user runs them, each a process of its own over the 512 KiB
// image, against their floor: command_floor, a plain C program that makes the same system calls
// on the same files and writes as much output, and does nothing else. The difference is what the
// tool's start (its loading and its libraries) and its own work cost.

#include "bench_rom.h"
#include "processes.h"

#include "romtext/field_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

enum class Command { Show, Export, ExportJson, Import };

const bench::BenchRom &image() {
    return bench::benchRom(bench::SmallRomKiB);
}

std::filesystem::path scratch(const std::string &name) {
    return image().image.dir() / name;
}

// The tool's arguments for a command over the image. The import reads a list exported from the
// image as it is, so that no field differs and it writes nothing.
std::vector<std::string> toolArguments(Command command) {
    const std::string path = image().image.path();
    switch (command) {
    case Command::Show:
        return {VARNOOK_TEXT, "show", path};
    case Command::Export:
        return {VARNOOK_TEXT, "export", path};
    case Command::ExportJson:
        return {VARNOOK_TEXT, "export", "--format", "json", path};
    case Command::Import:
        return {VARNOOK_TEXT, "import", path, scratch("list.csv").string()};
    }
    return {};
}

// The floor's arguments for the same calls and as many bytes of output as the tool writes, or
// nothing when the tool fails.
std::optional<std::vector<std::string>> floorArguments(Command command) {
    const std::string output = scratch("tool.out").string();
    if ((command == Command::Import &&
         !bench::runProgram(toolArguments(Command::Export), scratch("list.csv").string())) ||
        !bench::runProgram(toolArguments(command), output))
        return std::nullopt;
    std::error_code error;
    const auto written = std::filesystem::file_size(output, error);
    std::vector<std::string> arguments{COMMAND_FLOOR};
    if (command == Command::Export || command == Command::ExportJson)
        arguments.emplace_back("-c");
    if (command == Command::Import)
        arguments.insert(arguments.end(), {"-w", "-l", scratch("list.csv").string()});
    arguments.insert(arguments.end(), {image().image.path(), std::to_string(written)});
    for (const romtext::FieldSpec &field : romtext::FieldTable)
        arguments.push_back(std::to_string(field.firstPosition - 1) + ":" +
                            std::to_string(field.byteCount()));
    return arguments;
}

void runEach(benchmark::State &state, const std::vector<std::string> &arguments) {
    for ([[maybe_unused]] auto _ : state) {
        if (!bench::runProgram(arguments)) {
            state.SkipWithError((arguments.front() + " failed").c_str());
            return;
        }
    }
}

void timeTool(benchmark::State &state, Command command) {
    if (command == Command::Import &&
        !bench::runProgram(toolArguments(Command::Export), scratch("list.csv").string())) {
        state.SkipWithError("varnook-text export failed");
        return;
    }
    runEach(state, toolArguments(command));
}

void timeFloor(benchmark::State &state, Command command) {
    const auto arguments = floorArguments(command);
    if (!arguments) {
        state.SkipWithError("varnook-text failed");
        return;
    }
    runEach(state, *arguments);
}

void Tool_Show(benchmark::State &state) {
    timeTool(state, Command::Show);
}
void Tool_ShowFloor(benchmark::State &state) {
    timeFloor(state, Command::Show);
}
void Tool_Export(benchmark::State &state) {
    timeTool(state, Command::Export);
}
void Tool_ExportFloor(benchmark::State &state) {
    timeFloor(state, Command::Export);
}
void Tool_ExportJson(benchmark::State &state) {
    timeTool(state, Command::ExportJson);
}
void Tool_ExportJsonFloor(benchmark::State &state) {
    timeFloor(state, Command::ExportJson);
}
void Tool_Import(benchmark::State &state) {
    timeTool(state, Command::Import);
}
void Tool_ImportFloor(benchmark::State &state) {
    timeFloor(state, Command::Import);
}

BENCHMARK(Tool_Show)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tool_ShowFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tool_Export)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tool_ExportFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tool_ExportJson)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tool_ExportJsonFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tool_Import)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tool_ImportFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

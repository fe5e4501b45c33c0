// varnook-text's commands run as a user runs them, each a process of its own over the 512 KiB
// image, against their floor: command_floor, a plain C program that makes the same system calls
// on the same files and writes as much output, and does nothing else. The difference is what the
// tool's start (its loading and its libraries) and its own work cost. With VARNOOK_BENCH_BEFORE
// naming another varnook-text (an older build, say), each command is timed with it too, in the
// same interleaved run.

#include "bench_rom.h"
#include "processes.h"

#include "romtext/field_table.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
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

// A program's arguments for a command over the image. The import reads a list exported from the
// image as it is, so that no field differs and it writes nothing.
std::vector<std::string> toolArguments(Command command, const std::string &program = VARNOOK_TEXT) {
    const std::string path = image().image.path();
    switch (command) {
    case Command::Show:
        return {program, "show", path};
    case Command::Export:
        return {program, "export", path};
    case Command::ExportJson:
        return {program, "export", "--format", "json", path};
    case Command::Import:
        return {program, "import", path, scratch("list.csv").string()};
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

void timeTool(benchmark::State &state, Command command, const std::string &program) {
    if (command == Command::Import &&
        !bench::runProgram(toolArguments(Command::Export, program), scratch("list.csv").string())) {
        state.SkipWithError("varnook-text export failed");
        return;
    }
    runEach(state, toolArguments(command, program));
}

void timeFloor(benchmark::State &state, Command command) {
    const auto arguments = floorArguments(command);
    if (!arguments) {
        state.SkipWithError("varnook-text failed");
        return;
    }
    runEach(state, *arguments);
}

struct Timed {
    const char *name;
    Command command;
};

constexpr std::array<Timed, 4> Timings{{{"Tool_Show", Command::Show},
                                        {"Tool_Export", Command::Export},
                                        {"Tool_ExportJson", Command::ExportJson},
                                        {"Tool_Import", Command::Import}}};

// Each command as this build's varnook-text runs it, its floor, and as the other varnook-text
// runs it when there is one.
// NOLINTNEXTLINE(cert-err58-cpp): registered before main, as the library's own macros register
[[maybe_unused]] const bool Registered = [] {
    const char *before = std::getenv("VARNOOK_BENCH_BEFORE");
    for (const Timed &timed : Timings) {
        const std::string name = timed.name;
        benchmark::RegisterBenchmark(name.c_str(), timeTool, timed.command,
                                     std::string(VARNOOK_TEXT))
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "Floor").c_str(), timeFloor, timed.command)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        if (before != nullptr)
            benchmark::RegisterBenchmark((name + "Before").c_str(), timeTool, timed.command,
                                         std::string(before))
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

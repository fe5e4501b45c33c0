// Loading and applying all 35 fields through ASCIIControl, against the raw system calls that do the
// same file work: one open, one positional read or write and one close per field, and the same with
// one call per byte. The raw passes that add the checks (a regular file, long enough, and for
// writing a file-size limit that allows the field) and the writer's read of the old bytes show what
// each of those costs.

#include "bench_rom.h"

#include "romtext/ascii_control.h"
#include "romtext/field_table.h"
#include "romtext/file_access.h"
#include "romtext/selectable_text.h"
#include "romtext/tests/error_output.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using bench::BenchRom;
using bench::imageOf;
using bench::imageSizes;
using romtext::FieldCount;
using romtext::FieldSpec;
using romtext::FieldTable;

// One field's bytes as the kernel counts them, and the bytes writing it puts there.
struct RawField {
    int fd;
    off_t offset;
    std::size_t count;
    const std::uint8_t *bytes;
};

// Opens the image with flags once per field, in table order, has work do its calls on the open
// file, and closes it: the floor under what ASCIIControl does per field. work gives false when a
// call fails.
template <typename Work> void rawPass(benchmark::State &state, int flags, Work work) {
    const BenchRom &rom = imageOf(state);
    const std::string path = rom.image.path();
    for ([[maybe_unused]] auto _ : state) {
        for (std::size_t row = 0; row < FieldCount; ++row) {
            const FieldSpec &fieldSpec = FieldTable.at(row);
            const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
            const RawField field{fd, static_cast<off_t>(fieldSpec.firstPosition) - 1,
                                 static_cast<std::size_t>(fieldSpec.byteCount()),
                                 rom.fieldBytes.at(row).data()};
            const bool done = fd >= 0 && work(field);
            if (::close(fd) != 0 || !done) {
                state.SkipWithError("a raw call failed");
                return;
            }
        }
    }
}

// The calls a pass is made of. Each gives false on failure.
bool readAll(const RawField &field) {
    std::array<std::uint8_t, 64> buffer{};
    const bool done = ::pread(field.fd, buffer.data(), field.count, field.offset) ==
                      static_cast<ssize_t>(field.count);
    benchmark::DoNotOptimize(buffer);
    return done;
}

bool readEachByte(const RawField &field) {
    std::array<std::uint8_t, 64> buffer{};
    bool done = true;
    for (std::size_t i = 0; i < field.count; ++i)
        done =
            ::pread(field.fd, &buffer.at(i), 1, field.offset + static_cast<off_t>(i)) == 1 && done;
    benchmark::DoNotOptimize(buffer);
    return done;
}

bool writeAll(const RawField &field) {
    return ::pwrite(field.fd, field.bytes, field.count, field.offset) ==
           static_cast<ssize_t>(field.count);
}

bool writeEachByte(const RawField &field) {
    bool done = true;
    for (std::size_t i = 0; i < field.count; ++i) {
        done = ::pwrite(field.fd, field.bytes + i, 1, field.offset + static_cast<off_t>(i)) == 1 &&
               done;
    }
    return done;
}

// The safety check: a regular file that holds the whole field. With romtextFstat, the call
// ASCIIControl makes (statx without the times); with ::fstat, the plain call, which asks for the
// times and so costs a journalled inode update on the next write.
template <int (*Stat)(int, struct stat *)> bool checkRegular(const RawField &field) {
    struct stat status {};
    return Stat(field.fd, &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_size >= field.offset + static_cast<off_t>(field.count);
}

int romtextFstat(int fd, struct stat *status) {
    return romtext::SystemFileAccess().fstat(fd, status);
}

// The writer's further check: that the process's file-size limit lets it write the whole field.
bool checkFileSizeLimit(const RawField &field) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY ||
            limit.rlim_cur >= static_cast<rlim_t>(field.offset) + field.count);
}

void Load_ReadField(benchmark::State &state) {
    romtext::ASCIIControl control;
    control.setRomPath(imageOf(state).image.path());
    for ([[maybe_unused]] auto _ : state) {
        for (const FieldSpec &fieldSpec : FieldTable) {
            auto text = control.ReadField(fieldSpec.firstPosition, fieldSpec.lastIndex);
            if (!text) {
                state.SkipWithError(shown(text.error()).c_str());
                return;
            }
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(Load_ReadField)->Apply(imageSizes);

void Load_Raw(benchmark::State &state) {
    rawPass(state, O_RDONLY, readAll);
}
BENCHMARK(Load_Raw)->Apply(imageSizes);

void Load_RawStat(benchmark::State &state) {
    rawPass(state, O_RDONLY, [](const RawField &field) {
        return checkRegular<romtextFstat>(field) && readAll(field);
    });
}
BENCHMARK(Load_RawStat)->Apply(imageSizes);

void Load_ByteAtATime(benchmark::State &state) {
    rawPass(state, O_RDONLY, readEachByte);
}
BENCHMARK(Load_ByteAtATime)->Apply(imageSizes);

void Apply_WriteField(benchmark::State &state) {
    const BenchRom &rom = imageOf(state);
    romtext::ASCIIControl control;
    control.setRomPath(rom.image.path());
    const bench::BenchBoxes boxes(rom);
    for ([[maybe_unused]] auto _ : state) {
        for (std::size_t row = 0; row < FieldCount; ++row) {
            const FieldSpec &fieldSpec = FieldTable.at(row);
            if (auto written = control.WriteField(fieldSpec.firstPosition, fieldSpec.lastIndex,
                                                  *boxes.pointers.at(row));
                !written) {
                state.SkipWithError(shown(written.error()).c_str());
                return;
            }
        }
    }
}
BENCHMARK(Apply_WriteField)->Apply(imageSizes);

void Apply_Raw(benchmark::State &state) {
    rawPass(state, O_WRONLY, writeAll);
}
BENCHMARK(Apply_Raw)->Apply(imageSizes);

void Apply_RawStat(benchmark::State &state) {
    rawPass(state, O_WRONLY, [](const RawField &field) {
        return checkRegular<romtextFstat>(field) && checkFileSizeLimit(field) && writeAll(field);
    });
}
BENCHMARK(Apply_RawStat)->Apply(imageSizes);

void Apply_RawStatRead(benchmark::State &state) {
    rawPass(state, O_RDWR, [](const RawField &field) {
        return checkRegular<romtextFstat>(field) && checkFileSizeLimit(field) && readAll(field) &&
               writeAll(field);
    });
}
BENCHMARK(Apply_RawStatRead)->Apply(imageSizes);

void Apply_RawPlainFstatRead(benchmark::State &state) {
    rawPass(state, O_RDWR, [](const RawField &field) {
        return checkRegular<::fstat>(field) && checkFileSizeLimit(field) && readAll(field) &&
               writeAll(field);
    });
}
BENCHMARK(Apply_RawPlainFstatRead)->Apply(imageSizes);

void Apply_ByteAtATime(benchmark::State &state) {
    rawPass(state, O_WRONLY, writeEachByte);
}
BENCHMARK(Apply_ByteAtATime)->Apply(imageSizes);

} // namespace

#include "bench_rom.h"

#include "romtext/ascii_control.h"
#include "romtext/box_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace bench {

namespace {

// Characters of the code table, in an order that gives every field a different text.
constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789.:?'";

constexpr std::size_t PageSize = 4096;

// Flushes the image to the disk, so that the kernel does not write it back while the benchmarks
// run, and reads it back into the page cache one 4 KiB page at a time with read-ahead off. Fresh
// from one large write the image would sit in large page-cache folios, sized by that write, and
// every small write into a folio costs in proportion to its size: the larger image would be
// slower to write for the kernel's sake alone. Read back this way, both images are cached alike.
void cache(const std::string &path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool cached = fd >= 0 && ::fsync(fd) == 0 &&
                  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
                  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM) == 0;
    std::array<char, PageSize> page{};
    for (std::size_t at = 0; cached && at < size; at += page.size())
        cached = ::pread(fd, page.data(), page.size(), static_cast<off_t>(at)) == std::ssize(page);
    if (fd >= 0)
        ::close(fd);
    if (!cached)
        throw std::runtime_error("cannot put " + path + " in the page cache");
}

} // namespace

BenchRom::BenchRom(std::size_t kib)
    : image(kib * 1024) {
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const romtext::FieldSpec &fieldSpec = romtext::FieldTable.at(row);
        const auto byteCount = static_cast<std::size_t>(fieldSpec.byteCount());
        const std::size_t length =
            std::min(static_cast<std::size_t>(romtext::BoxTable.at(row).limit), byteCount);
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += Alphabet[(row + i) % Alphabet.size()];
        image.putField(row, text);

        std::vector<std::uint8_t> bytes(byteCount, 0x00);
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes[i] = romtext::ASCIIControl::EncodeChar(text.substr(i, 1)).value_or(0x00);
        texts.at(row) = std::move(text);
        fieldBytes.at(row) = std::move(bytes);
    }
    cache(image.path(), kib * 1024);
}

BenchBoxes::BenchBoxes(const BenchRom &rom, Texts texts) {
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        std::string text = rom.texts.at(row);
        // Each character swapped for another the code stores: every byte of the field changes.
        if (texts == Texts::Others)
            std::ranges::transform(text, text.begin(), [](char c) { return c == 'Q' ? 'R' : 'Q'; });
        boxes.at(row) = std::make_unique<romtext::StringTextBox>(text);
        pointers.at(row) = boxes.at(row).get();
    }
}

const BenchRom &benchRom(std::size_t kib) {
    static std::map<std::size_t, std::unique_ptr<BenchRom>> roms;
    auto &rom = roms[kib];
    if (!rom)
        rom = std::make_unique<BenchRom>(kib);
    return *rom;
}

void imageSizes(benchmark::internal::Benchmark *bench) {
    bench->ArgName("KiB")->Arg(SmallRomKiB)->Arg(LargeRomKiB);
    bench->UseRealTime();
}

const BenchRom &imageOf(const benchmark::State &state) {
    return benchRom(static_cast<std::size_t>(state.range(0)));
}

} // namespace bench

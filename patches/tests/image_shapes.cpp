#include "image_shapes.h"

#include <algorithm>

namespace patches::testing {

namespace {

constexpr std::uint64_t EndAsOffset = 0x454F46; // the IPS offset whose bytes spell "EOF"
constexpr std::uint64_t MaxIpsOffset = 0xFFFFFF;
constexpr std::uint64_t IpsReach = MaxIpsOffset + 0xFFFF;
constexpr std::uint64_t Kib = 1024;
constexpr std::uint64_t Mib = Kib * 1024;

Image randomImage(std::uint32_t seed, std::uint64_t size) {
    Image image(size);
    image.put(0, randomBytes(seed, size));
    return image;
}

// Bytes that differ from every byte of other at the same place.
std::vector<std::uint8_t> unlike(const std::vector<std::uint8_t> &other, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes = randomBytes(seed, other.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(other[i] ^ (bytes[i] | 1U));
    return bytes;
}

// A copy of image with bytes at offset that all differ from its own.
Image changed(Image image, std::uint64_t offset, std::size_t count, std::uint32_t seed) {
    const std::vector<std::uint8_t> old = image.bytes(offset, count);
    image.put(offset, unlike(old, seed));
    return image;
}

// A large image of zero bytes with random bytes only around the places a shape changes.
Image sparseImage(std::uint64_t size, std::initializer_list<std::uint64_t> around) {
    Image image(size);
    std::uint32_t seed = 100;
    for (const std::uint64_t at : around) {
        const std::uint64_t from = at - std::min<std::uint64_t>(at, 4096);
        image.put(from, randomBytes(++seed, std::min<std::uint64_t>(8192, size - from)));
    }
    return image;
}

std::vector<Shape> makeShapes() {
    std::vector<Shape> all;
    const auto add = [&all](std::string name, Image source, Image target,
                            std::optional<std::uint64_t> ipsRefusedAt = std::nullopt) {
        all.push_back(
            Shape{std::move(name), std::move(source), std::move(target), {}, ipsRefusedAt});
    };

    const Image small = randomImage(1, 256 * Kib);
    add("no_change", small, small);
    add("one_byte", small, changed(small, 100000, 1, 2));

    const Image mib = randomImage(3, Mib);
    Image scattered = mib;
    const std::vector<std::uint8_t> places = randomBytes(4, 800);
    for (std::size_t i = 0; i < 400; ++i) {
        const std::uint64_t at = (places[2 * i] * std::uint64_t{256} + places[2 * i + 1]) * 15;
        scattered = changed(std::move(scattered), at, 1 + i % 24, static_cast<std::uint32_t>(i));
    }
    add("scattered", mib, scattered);

    const Image marker = sparseImage(EndAsOffset + 0x20000, {EndAsOffset});
    add("bytes_at_eof_offset", marker, changed(marker, EndAsOffset, 3, 5));
    Image run = marker;
    run.put(EndAsOffset, std::vector<std::uint8_t>(40, 0xEE));
    add("run_at_eof_offset", marker, run);
    const Image wide = sparseImage(EndAsOffset + 0x20000, {EndAsOffset - 0xFFFF, EndAsOffset});
    add("record_split_at_eof_offset", wide, changed(wide, EndAsOffset - 0xFFFF, 0xFFFF + 100, 6));

    // The source holds no 0x00 where the run goes, so that every byte of the run differs.
    Image runSource = mib;
    std::vector<std::uint8_t> nonZero = randomBytes(7, 300000);
    for (std::uint8_t &byte : nonZero)
        byte |= 1U;
    runSource.put(200000, nonZero);
    Image longRun = runSource;
    longRun.put(200000, std::vector<std::uint8_t>(300000, 0x00));
    add("long_run_of_one_byte", runSource, longRun);
    add("long_stretch", mib, changed(mib, 300000, 200000, 8));

    const Image shorter = randomImage(9, 300 * Kib);
    Image grown = changed(shorter, 1000, 10, 10).resized(400 * Kib);
    grown.put(300 * Kib, randomBytes(11, 100 * Kib));
    add("target_longer", shorter, grown);
    const Image longer = randomImage(12, 400 * Kib);
    add("target_shorter", longer, changed(longer, 5000, 7, 13).resized(300 * Kib));
    add("from_nothing", Image(0), randomImage(14, 1000));
    add("to_nothing", randomImage(15, 1000), Image(0));

    // Past 16 MiB: a stretch across the largest IPS offset, and changes as far as a record that
    // starts there reaches, and one byte further.
    const std::uint64_t big = IpsReach + 0x10000;
    const Image past = sparseImage(big, {MaxIpsOffset, MaxIpsOffset + 0x8000, IpsReach});
    Image reached = changed(past, MaxIpsOffset - 0x10, 0x20, 16);
    reached = changed(std::move(reached), MaxIpsOffset + 0x8000, 5, 17);
    reached = changed(std::move(reached), IpsReach - 1, 1, 18);
    add("past_16_mib", past, reached);
    add("beyond_ips_reach", past, changed(reached, IpsReach, 1, 19), IpsReach);
    const Image sixteen = sparseImage(16 * Mib, {16 * Mib - 1});
    add("longer_beyond_ips_reach", sixteen, sixteen.resized(IpsReach + 1), IpsReach);
    add("shorter_past_16_mib", past, past.resized(MaxIpsOffset + 0x800), MaxIpsOffset + 0x800);

    // A translation's field bytes laid over a clean image, as the editor would write them.
    const Image clean = randomImage(20, 512 * Kib);
    Shape overlay{"overlay_of_fields", clean, clean, {}, std::nullopt};
    for (std::uint64_t at = 311904; at < 312540; at += 29) {
        std::vector<std::uint8_t> field = randomBytes(static_cast<std::uint32_t>(at), 12);
        field.resize(17, 0x00);
        overlay.target.put(at, field);
        overlay.overlay.push_back(Edit{at, std::move(field)});
    }
    all.push_back(std::move(overlay));
    return all;
}

} // namespace

const std::vector<Shape> &shapes() {
    static const std::vector<Shape> all = makeShapes();
    return all;
}

} // namespace patches::testing

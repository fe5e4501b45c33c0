/*
 * Builds IPS and BPS patches in memory, one field at a time, for tests to feed to the readers.
 * Each call appends to the builder's bytes, which already start with the format's magic, so the
 * order of calls is the order in the patch. Nothing is checked against the sizes given, so
 * malformed patches can be built too. finish() closes a copy, and the same builder can be finished
 * again with other endings.
 */
#include "patch_builders.h"

#include "test_files.h"

namespace patches::testing {

namespace {

// Writes the low count bytes of value, highest first, and drops the bits above them. The shift is
// signed because it ends the loop below zero.
void bigEndian(std::vector<std::uint8_t> &bytes, std::uint32_t value, int count) {
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void littleEndian(std::vector<std::uint8_t> &bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

IpsBuilder &IpsBuilder::record(std::uint32_t offset, const std::vector<std::uint8_t> &bytes) {
    bigEndian(m_bytes, offset, 3);
    // The length has two bytes, so 0x10000 bytes would be written as 0. A length of 0, from an
    // empty record too, reads as the mark of a run.
    bigEndian(m_bytes, static_cast<std::uint32_t>(bytes.size()), 2);
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

IpsBuilder &IpsBuilder::run(std::uint32_t offset, std::uint16_t count, std::uint8_t value) {
    bigEndian(m_bytes, offset, 3);
    bigEndian(m_bytes, 0, 2);
    bigEndian(m_bytes, count, 2);
    m_bytes.push_back(value);
    return *this;
}

std::vector<std::uint8_t> IpsBuilder::finish(std::optional<std::uint32_t> truncation) const {
    std::vector<std::uint8_t> bytes = m_bytes;
    bytes.insert(bytes.end(), {'E', 'O', 'F'});
    if (truncation)
        bigEndian(bytes, *truncation, 3);
    return bytes;
}

BpsBuilder::BpsBuilder(std::uint64_t sourceSize, std::uint64_t targetSize,
                       std::string_view metadata) {
    number(m_bytes, sourceSize);
    number(m_bytes, targetSize);
    number(m_bytes, metadata.size());
    m_bytes.insert(m_bytes.end(), metadata.begin(), metadata.end());
}

// 300 gives 0x2C and leaves 2, which becomes 1 and is written as 0x81.
void BpsBuilder::number(std::vector<std::uint8_t> &bytes, std::uint64_t value) {
    while (true) {
        const std::uint64_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            bytes.push_back(static_cast<std::uint8_t>(0x80 | low));
            return;
        }
        bytes.push_back(static_cast<std::uint8_t>(low));
        // What is left is at least 1 here, so this cannot wrap.
        --value;
    }
}

// The length must be at least 1, since 0 would wrap round. A read of 100 is (99 << 2) | 0 = 396,
// written 0x0C 0x82.
void BpsBuilder::action(unsigned kind, std::uint64_t length) {
    number(m_bytes, ((length - 1) << 2) | kind);
}

void BpsBuilder::move(std::int64_t by) {
    const std::uint64_t distance =
        by < 0 ? static_cast<std::uint64_t>(-by) : static_cast<std::uint64_t>(by);
    // The sign goes in the lowest bit: +100 becomes 200 and -3 becomes 7.
    number(m_bytes, (distance << 1) | (by < 0 ? 1U : 0U));
}

BpsBuilder &BpsBuilder::sourceRead(std::uint64_t length) {
    action(0, length);
    return *this;
}

BpsBuilder &BpsBuilder::targetRead(const std::vector<std::uint8_t> &bytes) {
    action(1, bytes.size());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

BpsBuilder &BpsBuilder::sourceCopy(std::uint64_t length, std::int64_t move) {
    action(2, length);
    // The parameter hides the method of the same name, hence this->.
    this->move(move);
    return *this;
}

BpsBuilder &BpsBuilder::targetCopy(std::uint64_t length, std::int64_t move) {
    action(3, length);
    this->move(move);
    return *this;
}

BpsBuilder &BpsBuilder::raw(const std::vector<std::uint8_t> &bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<std::uint8_t> BpsBuilder::finish(std::uint32_t sourceCrc,
                                             std::uint32_t targetCrc) const {
    return sealed(m_bytes, sourceCrc, targetCrc);
}

std::vector<std::uint8_t> BpsBuilder::sealed(std::vector<std::uint8_t> bytes,
                                             std::uint32_t sourceCrc, std::uint32_t targetCrc) {
    littleEndian(bytes, sourceCrc);
    littleEndian(bytes, targetCrc);
    // The patch's own CRC must come last, as it covers the two before it.
    littleEndian(bytes, zlibCrc(bytes));
    return bytes;
}

} // namespace patches::testing

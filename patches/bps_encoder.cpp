// The BPS writer: one pass of SourceRead for target bytes that are the source's and TargetRead
// for the others, and, for a run of one byte among the others, its first byte read and the rest
// (with any bytes of the source's that are the same byte) copied from it by an overlapping
// TargetCopy. No SourceCopy: over images of one layout, a copy
// from elsewhere in the source is seldom worth looking for.

#include "patches/format_constants.h"
#include "patches/patch_encoders.h"
#include "patches/patch_format.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace patches::detail {

namespace {

using bps::Action;

// From how many equal differing bytes on a TargetCopy costs less than reading them: the copy's
// two numbers and the TargetRead it splits in two.
constexpr std::size_t RunMin = 16;

class BpsEncoder final : public PatchEncoder {
public:
    explicit BpsEncoder(PatchWriter &out)
        : m_out(out) {
        m_literal.reserve(ChunkSize);
    }

    [[nodiscard]] Result<void> start(std::uint64_t sourceSize, std::uint64_t targetSize);
    [[nodiscard]] Result<void> same(std::uint64_t offset,
                                    std::span<const std::uint8_t> target) override;
    [[nodiscard]] Result<void> differ(std::uint64_t offset,
                                      std::span<const std::uint8_t> target) override;
    [[nodiscard]] Result<void> finish(std::uint32_t sourceCrc, std::uint32_t targetCrc) override;

private:
    enum class Mode : std::uint8_t { None, Same, Literal, Run };

    [[nodiscard]] Result<void> number(std::uint64_t value);
    [[nodiscard]] Result<void> action(Action kind, std::uint64_t length);
    [[nodiscard]] Result<void> endRun();
    [[nodiscard]] Result<void> targetRead(std::size_t count);
    [[nodiscard]] Result<void> differing(std::uint8_t byte);

    PatchWriter &m_out;
    Mode m_mode = Mode::None;
    std::uint64_t m_written = 0;         // the target bytes the actions so far make
    std::uint64_t m_same = 0;            // Same: the bytes of the SourceRead
    std::vector<std::uint8_t> m_literal; // Literal: the bytes of the TargetRead
    std::size_t m_tail = 0;              // Literal: how many of its last bytes are one byte
    std::uint64_t m_runFrom = 0;         // Run: the offset of the byte the run repeats
    std::uint64_t m_runLength = 0;       // Run: the bytes to copy
    std::uint64_t m_copyCursor = 0;      // where the last TargetCopy left off reading
};

Result<void> BpsEncoder::start(std::uint64_t sourceSize, std::uint64_t targetSize) {
    if (auto put = m_out.put(bps::Magic); !put)
        return put;
    if (auto put = number(sourceSize); !put)
        return put;
    if (auto put = number(targetSize); !put)
        return put;
    return number(0); // no metadata
}

// 7 bits a byte, low bits first, the last byte marked with 0x80, and one taken off what is left
// after each byte, so that every number has one encoding.
Result<void> BpsEncoder::number(std::uint64_t value) {
    std::array<std::uint8_t, 10> bytes{};
    std::size_t count = 0;
    while (true) {
        const auto low = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            bytes.at(count++) = low | 0x80;
            break;
        }
        bytes.at(count++) = low;
        --value;
    }
    return m_out.put(std::span(bytes).first(count));
}

Result<void> BpsEncoder::action(Action kind, std::uint64_t length) {
    m_written += length;
    return number(((length - 1) << 2) | static_cast<std::uint64_t>(kind));
}

// Writes the action that the bytes told so far make, before a run of another kind.
Result<void> BpsEncoder::endRun() {
    const Mode mode = std::exchange(m_mode, Mode::None);
    if (mode == Mode::Same)
        return action(Action::SourceRead, std::exchange(m_same, 0));
    if (mode == Mode::Literal)
        return m_literal.empty() ? Result<void>{} : targetRead(m_literal.size());
    if (mode == Mode::Run) {
        m_literal.clear();
        if (auto put = action(Action::TargetCopy, m_runLength); !put)
            return put;
        // The cursor moves by a signed distance: its size shifted left, the sign in bit 0.
        const bool back = m_runFrom < m_copyCursor;
        const std::uint64_t distance = back ? m_copyCursor - m_runFrom : m_runFrom - m_copyCursor;
        m_copyCursor = m_runFrom + m_runLength;
        return number((distance << 1) | (back ? 1U : 0U));
    }
    return {};
}

// Writes the first count bytes of the literal as a TargetRead and keeps the rest.
Result<void> BpsEncoder::targetRead(std::size_t count) {
    if (auto put = action(Action::TargetRead, count); !put)
        return put;
    if (auto put = m_out.put(std::span(m_literal).first(count)); !put)
        return put;
    m_literal.erase(m_literal.begin(), m_literal.begin() + static_cast<std::ptrdiff_t>(count));
    m_tail = 0;
    return {};
}

Result<void> BpsEncoder::same(std::uint64_t /*offset*/, std::span<const std::uint8_t> target) {
    if (m_mode == Mode::Run) {
        // Bytes that are the source's and the run's byte go on with the run: the copy writes them
        // as a SourceRead would, and a run of one byte over a source that has the byte here and
        // there stays one action.
        const std::uint8_t value = m_literal.back();
        const auto run = static_cast<std::size_t>(
            std::ranges::find_if(target, [value](std::uint8_t byte) { return byte != value; }) -
            target.begin());
        m_runLength += run;
        target = target.subspan(run);
        if (target.empty())
            return {};
    }
    if (m_mode != Mode::Same) {
        if (auto ended = endRun(); !ended)
            return ended;
        m_mode = Mode::Same;
    }
    m_same += target.size();
    return {};
}

Result<void> BpsEncoder::differ(std::uint64_t /*offset*/, std::span<const std::uint8_t> target) {
    if (m_mode == Mode::Same)
        if (auto ended = endRun(); !ended)
            return ended;
    for (const std::uint8_t byte : target)
        if (auto told = differing(byte); !told)
            return told;
    return {};
}

Result<void> BpsEncoder::differing(std::uint8_t byte) {
    if (m_mode == Mode::Run) {
        if (byte == m_literal.back()) {
            ++m_runLength;
            return {};
        }
        if (auto ended = endRun(); !ended)
            return ended;
    }
    m_mode = Mode::Literal;
    m_tail = !m_literal.empty() && m_literal.back() == byte ? m_tail + 1 : 1;
    m_literal.push_back(byte);
    if (m_tail >= RunMin) {
        // The run's first byte ends the TargetRead; the copy repeats it. The literal keeps the
        // byte so that the run knows what it repeats.
        if (auto put = targetRead(m_literal.size() - m_tail + 1); !put)
            return put;
        m_mode = Mode::Run;
        m_runFrom = m_written - 1;
        m_runLength = m_literal.size();
        m_literal.resize(1);
        return {};
    }
    if (m_literal.size() == ChunkSize)
        return targetRead(ChunkSize);
    return {};
}

Result<void> BpsEncoder::finish(std::uint32_t sourceCrc, std::uint32_t targetCrc) {
    if (auto ended = endRun(); !ended)
        return ended;
    const auto littleEndian = [this](std::uint32_t crc) {
        std::array<std::uint8_t, bps::CrcBytes> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes.at(i) = static_cast<std::uint8_t>(crc >> (8 * i));
        return m_out.put(bytes);
    };
    if (auto put = littleEndian(sourceCrc); !put)
        return put;
    if (auto put = littleEndian(targetCrc); !put)
        return put;
    return littleEndian(m_out.crc());
}

} // namespace

Result<std::unique_ptr<PatchEncoder>> bpsEncoder(PatchWriter &out, std::uint64_t sourceSize,
                                                 std::uint64_t targetSize) {
    if (targetSize > MaxTargetSize)
        return std::unexpected(Error{
            .kind = ErrorKind::TargetTooLarge, .role = Role::Target, .expectedSize = targetSize});
    auto encoder = std::make_unique<BpsEncoder>(out);
    if (auto started = encoder->start(sourceSize, targetSize); !started)
        return std::unexpected(started.error());
    return encoder;
}

} // namespace patches::detail

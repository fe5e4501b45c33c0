#pragma once

#include "patches/byte_io.h"

#include <cstdint>
#include <span>
#include <vector>

namespace patches {

// Bytes in memory, which the caller keeps alive, as a source. Never fails.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes) {}

    [[nodiscard]] std::uint64_t size() const override { return m_bytes.size(); }
    [[nodiscard]] Result<void> read(std::uint64_t offset,
                                    std::span<std::uint8_t> buffer) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// An output held in memory. Fails only when a write or resize would take it past its limit:
// WriteFailed with EFBIG, which a test uses as a full disk.
class MemoryOutput final : public ByteOutput {
public:
    explicit MemoryOutput(std::vector<std::uint8_t> bytes = {}, std::uint64_t limit = UINT64_MAX);

    [[nodiscard]] const std::vector<std::uint8_t> &bytes() const { return m_bytes; }

    [[nodiscard]] std::uint64_t size() const override { return m_bytes.size(); }
    [[nodiscard]] Result<void> read(std::uint64_t offset,
                                    std::span<std::uint8_t> buffer) const override;
    [[nodiscard]] Result<void> write(std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] Result<void> resize(std::uint64_t size) override;

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_limit;
};

// A sink that keeps what it is given. Never fails.
class MemorySink final : public ByteSink {
public:
    [[nodiscard]] const std::vector<std::uint8_t> &bytes() const { return m_bytes; }

    [[nodiscard]] Result<void> write(std::span<const std::uint8_t> bytes) override;

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace patches

#pragma once

// The numbers both formats are made of, shared by their writers and readers.

#include <array>
#include <cstddef>
#include <cstdint>

namespace patches::detail {

namespace ips {

inline constexpr std::array<std::uint8_t, 5> Magic{'P', 'A', 'T', 'C', 'H'};
inline constexpr std::array<std::uint8_t, 3> End{'E', 'O', 'F'};
// A record whose offset bytes spell "EOF" would be read as the end.
inline constexpr std::uint64_t EndAsOffset = 0x454F46;
inline constexpr std::uint64_t MaxOffset = 0xFFFFFF;
inline constexpr std::size_t MaxRecord = 0xFFFF;
// The first byte no record can reach: one that starts at MaxOffset and holds MaxRecord bytes ends
// just before it.
inline constexpr std::uint64_t Reach = MaxOffset + MaxRecord;
inline constexpr std::size_t OffsetBytes = 3;
inline constexpr std::size_t SizeBytes = 2;

} // namespace ips

namespace bps {

inline constexpr std::array<std::uint8_t, 4> Magic{'B', 'P', 'S', '1'};
// The CRC32s of the source, the target and the patch, little-endian, end every patch.
inline constexpr std::size_t TrailerSize = 12;
inline constexpr std::size_t CrcBytes = 4;

enum class Action : std::uint8_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

} // namespace bps

} // namespace patches::detail

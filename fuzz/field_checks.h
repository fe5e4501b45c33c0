#pragma once

#include "memory_file.h"

#include "romtext/ascii_control.h"
#include "romtext/field_commands.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The invariants both fuzz targets hold the field code to. A broken one prints what broke and
// aborts, so that libFuzzer keeps the input that broke it.

namespace romtext::fuzzing {

// Aborts with the message when the invariant does not hold.
void require(bool holds, std::string_view what);

// A synthetic image a little longer than the last field, so that a write running past it would
// show: every byte outside the code table, so that no untouched byte reads as a character.
[[nodiscard]] const std::vector<std::uint8_t> &syntheticImage();

// The text of raw field bytes, decoded from the code table itself rather than through the code
// under test.
[[nodiscard]] std::string decoded(std::span<const std::uint8_t> bytes);

// What a field of count bytes reads as after the box was written into it: each of the box's
// first count characters where the code table has it, "_" (the character of 0x00) for any other
// and for each position past the end of the text.
[[nodiscard]] std::string storableText(SelectableText &box, std::size_t count);

// Reads one field and checks it against the file: it succeeds exactly when the file holds the
// whole field, gives the decoded bytes, fails naming the file and the field, writes nothing.
void checkReadField(const ASCIIControl &control, const MemoryFile &file, std::int32_t firstPosition,
                    std::int16_t lastIndex);

// Writes one field from the box and checks the result: it succeeds exactly when the file holds
// the whole field; a failure names the file and the field and writes nothing; no byte outside
// the field is written, the file's length never changes, no descriptor stays open, and the field
// reads back as the box's storable text.
void checkWriteField(const ASCIIControl &control, MemoryFile &file, std::int32_t firstPosition,
                     std::int16_t lastIndex, SelectableText &box);

// Writes the edited rows and checks the result: it succeeds exactly when the file holds every
// edited row, and a failure writes nothing at all; after success each edited row's own bytes
// (see OwnedLastIndex) read as its box's storable text and every other byte is as it was.
void checkWriteEditedFields(const ASCIIControl &control, MemoryFile &file, const FieldBoxes &boxes,
                            const RowSet &edited);

} // namespace romtext::fuzzing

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

// The bytes of a row's whole field as the file holds them, fewer where the file ends inside it.
[[nodiscard]] std::vector<std::uint8_t> rowBytes(const MemoryFile &file, std::size_t row);

// Writes the edited rows as Apply, over what the knowledge says of the file, and checks the
// result: the check before writing refuses exactly when the file does not hold every edited row,
// writes nothing and forgets the file's identity; with IfChanged::Refuse and a row edited, a file
// that is another one than the knowledge names or whose rows' bytes differ from the knowledge is
// refused as changed on disk, naming exactly those rows, and nothing is written; otherwise each
// edited row's own bytes (see OwnedLastIndex) read as its box's storable text and every other
// byte is as it was. Every write came under an exclusive lock and was flushed before the command
// returned, no descriptor stays open, and after a write the knowledge holds the file and every
// row's bytes as the file holds them.
void checkWriteEditedFields(const ASCIIControl &control, MemoryFile &file, const FieldBoxes &boxes,
                            const RowSet &edited, ImageKnowledge &knowledge, IfChanged ifChanged);

} // namespace romtext::fuzzing

// Fuzzes reading over arbitrary file contents and lengths. The input is the file from a little
// before the first field to its end: every length from "ends before the first field" to "holds
// every field and more" is a few bytes of input away, and each field's bytes are the fuzzer's.
// Every row is read alone and through ReadAllFields, then the whole table is written over what
// the load knows, and every row alone, so that the length checks meet every length.

#include "field_checks.h"
#include "memory_file.h"

#include "romtext/field_commands.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using namespace romtext;
using namespace romtext::fuzzing;

// The input starts this many bytes before the first field's first byte.
constexpr std::size_t Lead = 32;
constexpr std::size_t InputOffset =
    static_cast<std::size_t>(FieldTable.front().firstPosition) - 1 - Lead;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static MemoryFile file("/fuzz/game.smc");
    file.reset(std::span(syntheticImage()).first(InputOffset), std::span(data, size));
    ASCIIControl control(file);
    control.setRomPath(file.path());

    for (const FieldSpec &fieldSpec : FieldTable)
        checkReadField(control, file, fieldSpec.firstPosition, fieldSpec.lastIndex);

    auto loaded = ReadAllFields(control);
    const bool holdsAll =
        file.bytes().size() >= static_cast<std::size_t>(FieldTable.back().lastPosition());
    require(loaded.has_value() == holdsAll, "ReadAllFields does not fail exactly on a short file");
    require(file.openCount() == 0, "ReadAllFields left a descriptor open");
    if (loaded) {
        for (std::size_t row = 0; row < FieldCount; ++row) {
            require(loaded->texts.at(row) ==
                        control.ReadField(FieldTable[row].firstPosition, FieldTable[row].lastIndex),
                    "ReadAllFields gives a row other text than reading it alone");
            require(loaded->knowledge.rowBytes.at(row) == rowBytes(file, row),
                    "ReadAllFields knows other bytes of a row than the file holds");
        }
        require(loaded->knowledge.identity == file.identity(),
                "ReadAllFields knows another file than it read");
    } else {
        // The first row the file does not hold is the one named.
        std::size_t row = 0;
        while (file.bytes().size() >= static_cast<std::size_t>(FieldTable[row].lastPosition()))
            ++row;
        require(loaded.error().firstPosition == FieldTable[row].firstPosition &&
                    loaded.error().row == row,
                "ReadAllFields names a row other than the first one missing");
    }

    // Apply over what the load knows: a file too short to load knows nothing, and its check
    // refuses every edit before any change is looked for.
    ImageKnowledge knowledge = loaded ? std::move(loaded->knowledge) : ImageKnowledge{};
    StringTextBox box("Fuzz 9:?");
    FieldBoxes boxes{};
    boxes.fill(&box);
    checkWriteEditedFields(control, file, boxes, RowSet().set(), knowledge, IfChanged::Refuse);
    for (const FieldSpec &fieldSpec : FieldTable)
        checkWriteField(control, file, fieldSpec.firstPosition, fieldSpec.lastIndex, box);
    return 0;
}

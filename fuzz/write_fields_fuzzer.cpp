// Fuzzes writing arbitrary box texts, multi-byte UTF-8 and broken sequences included. The input
// is five bytes of edited-row flags (one bit a row, in table order), then the 35 box texts
// separated by 0xFF, a byte no UTF-8 text holds. Every row is written alone over one copy of a
// synthetic ROM, and the flagged rows through WriteEditedFields over another.

#include "field_checks.h"
#include "memory_file.h"

#include "romtext/field_commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace romtext;
using namespace romtext::fuzzing;

constexpr std::size_t FlagBytes = 5;
constexpr std::uint8_t Separator = 0xFF;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::size_t flagCount = std::min(size, FlagBytes);
    RowSet edited;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const std::size_t byte = row / 8;
        edited[row] = byte < flagCount && (data[byte] >> (row % 8) & 1U) != 0;
    }

    std::array<std::unique_ptr<StringTextBox>, FieldCount> boxes;
    FieldBoxes pointers{};
    const std::uint8_t *at = data + flagCount;
    const std::uint8_t *const end = data + size;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const std::uint8_t *const stop = std::find(at, end, Separator);
        const std::string text(at, stop);
        boxes[row] = std::make_unique<StringTextBox>(text);
        require(boxes[row]->text() == text, "a box does not hold the text it was given");
        pointers[row] = boxes[row].get();
        at = stop == end ? end : stop + 1;
    }

    static MemoryFile each("/fuzz/each.smc");
    each.reset(syntheticImage());
    ASCIIControl eachControl(each);
    eachControl.setRomPath(each.path());
    for (std::size_t row = 0; row < FieldCount; ++row) {
        checkWriteField(eachControl, each, FieldTable[row].firstPosition, FieldTable[row].lastIndex,
                        *boxes[row]);
    }

    static MemoryFile edits("/fuzz/edits.smc");
    edits.reset(syntheticImage());
    ASCIIControl editsControl(edits);
    editsControl.setRomPath(edits.path());
    checkWriteEditedFields(editsControl, edits, pointers, edited);
    return 0;
}

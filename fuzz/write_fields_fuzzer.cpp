// Fuzzes writing arbitrary box texts, multi-byte UTF-8 and broken sequences included. The input
// is five bytes of flags, then the 35 box texts separated by 0xFF, a byte no UTF-8 text holds.
// The flags' first 35 bits mark the edited rows, in table order; the next three say what happens
// between Load and Apply: another file with the same bytes takes the image's place, another
// program changes a byte of one field (the row is the input's length modulo 35), and whether
// Apply writes anyway. Every row is written alone over one copy of a synthetic ROM; the other is
// loaded, changed as the flags say, and the flagged rows written through WriteEditedFields over
// what the load knew, then once more over what that Apply left it knowing.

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
constexpr std::size_t ReplacedFlag = FieldCount;
constexpr std::size_t ChangedFlag = FieldCount + 1;
constexpr std::size_t AnywayFlag = FieldCount + 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::size_t flagCount = std::min(size, FlagBytes);
    const auto flag = [&](std::size_t bit) {
        const std::size_t byte = bit / 8;
        return byte < flagCount && (data[byte] >> (bit % 8) & 1U) != 0;
    };
    RowSet edited;
    for (std::size_t row = 0; row < FieldCount; ++row)
        edited[row] = flag(row);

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
    auto loaded = ReadAllFields(editsControl);
    require(loaded.has_value(), "the synthetic image does not load");
    if (flag(ReplacedFlag))
        edits.replace();
    if (flag(ChangedFlag))
        edits.flipBit(static_cast<std::size_t>(FieldTable.at(size % FieldCount).firstPosition));
    checkWriteEditedFields(editsControl, edits, pointers, edited, loaded->knowledge,
                           flag(AnywayFlag) ? IfChanged::WriteAnyway : IfChanged::Refuse);
    checkWriteEditedFields(editsControl, edits, pointers, edited, loaded->knowledge,
                           IfChanged::Refuse);
    return 0;
}

/*
 * Judges a box's text one code point at a time, giving Acceptable or Invalid and never
 * Intermediate; an empty text is Acceptable.
 */
#include "widgets/code_table_validator.h"

#include "romtext/ascii_control.h"

#include <algorithm>

namespace widgets {

bool isStorable(char32_t character) {
    constexpr char32_t LastAscii = 0x7F;
    // Has to come before the cast, which could otherwise turn U+0141 into 0x41, 'A'.
    if (character > LastAscii)
        return false;
    const char ascii = static_cast<char>(character);
    return romtext::ASCIIControl::EncodeChar(std::string_view(&ascii, 1)).has_value();
}

QValidator::State CodeTableValidator::validate(QString &input, int & /*position*/) const {
    const std::u32string characters = input.toStdU32String();
    return std::ranges::all_of(characters, isStorable) ? Acceptable : Invalid;
}

} // namespace widgets

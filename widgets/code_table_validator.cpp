#include "widgets/code_table_validator.h"

#include "romtext/ascii_control.h"

#include <algorithm>

namespace widgets {

QValidator::State CodeTableValidator::validate(QString &input, int & /*position*/) const {
    const bool storable = std::ranges::all_of(input, [](QChar c) {
        const char16_t code = c.unicode();
        if (code > 0x7F)
            return false;
        const char ascii = static_cast<char>(code);
        return romtext::ASCIIControl::EncodeChar(std::string_view(&ascii, 1)).has_value();
    });
    return storable ? Acceptable : Invalid;
}

} // namespace widgets

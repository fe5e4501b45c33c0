/*
 * Builds one sentence from a failure: the row's name if any, the reason, then the system's words.
 */
#include "romtext/field_error.h"

#include "romtext/box_table.h"

namespace romtext {

std::string FieldError::message() const {
    std::string text = row ? FieldName(*row) + ": " + what : what;
    if (!systemText.empty())
        text += ": " + systemText;
    // front() needs a non-empty text; only a to z change, whatever the locale.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text + '.';
}

} // namespace romtext

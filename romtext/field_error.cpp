#include "field_error.h"

namespace romtext {

std::string FieldError::message() const {
    std::string text = file.empty() ? std::string("no ROM image") : file;
    text += ": field at position " + std::to_string(firstPosition) + ": " + what;
    if (!systemText.empty())
        text += ": " + systemText;
    return text;
}

} // namespace romtext

#pragma once

#include <QValidator>

namespace widgets {

// Whether the game's code table has the character (a Unicode code point), so that a box may
// hold it.
[[nodiscard]] bool isStorable(char32_t character);

// Accepts a box's text only when every character is one the game's code table can store, so that
// no character the file cannot hold reaches a box and is saved as 0x00. FieldBox filters what
// the user types, pastes or drops before it gets here; this guards the rest.
class CodeTableValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    // Acceptable when every character is in the code table, Invalid otherwise.
    State validate(QString &input, int &position) const override;
};

} // namespace widgets

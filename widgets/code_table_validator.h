#pragma once

#include <QValidator>

namespace widgets {

// Accepts a box's text only when every character is one the game's code table can store, so that
// a typed or pasted character the file cannot hold is refused instead of being saved as 0x00.
class CodeTableValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    // Acceptable when every character is in the code table, Invalid otherwise.
    State validate(QString &input, int &position) const override;
};

} // namespace widgets

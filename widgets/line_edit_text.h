#pragma once

#include "romtext/selectable_text.h"

class QLineEdit;

namespace widgets {

// A main-window box as the field writer sees it. The writer walks the text through a selection of
// its own, kept here and not in the box, so the user's cursor and selection stay where they were.
// Indexes count characters (Unicode code points) of the box's current text.
class LineEditText final : public romtext::SelectableText {
public:
    explicit LineEditText(const QLineEdit &box)
        : m_box(&box) {}

    void setSelectionStart(int start) override;
    void setSelectionLength(int length) override;
    [[nodiscard]] std::string selectedText() const override;

private:
    [[nodiscard]] int characterCount() const;

    const QLineEdit *m_box;
    romtext::Selection m_selection;
};

} // namespace widgets

/*
 * Keeps a selection counted in code points over a box it only reads, and returns the selected part
 * as UTF-8.
 */
#include "widgets/line_edit_text.h"

#include <QLineEdit>

#include <algorithm>

namespace widgets {

int LineEditText::characterCount() const {
    return static_cast<int>(m_box->text().toStdU32String().size());
}

void LineEditText::setSelectionStart(int start) {
    m_selection.setStart(start, characterCount());
}

void LineEditText::setSelectionLength(int length) {
    m_selection.setLength(length, characterCount());
}

std::string LineEditText::selectedText() const {
    // The box's text may have changed since the selection was set; stay within it.
    const std::u32string characters = m_box->text().toStdU32String();
    // substr throws for a start past the end, so start is clamped: 5 in a text now 3 long gives an
    // empty result. substr cuts an overlong length itself.
    const std::size_t start =
        std::min(static_cast<std::size_t>(m_selection.start()), characters.size());
    const std::u32string selected =
        characters.substr(start, static_cast<std::size_t>(m_selection.length()));
    return QString::fromStdU32String(selected).toStdString();
}

} // namespace widgets

/*
 * Keeps a selection over a line edit's text as a start and a length counted in whole code points,
 * not UTF-16 units. Setting the start clears the length, so the start has to be set first.
 */
#include "line_edit_text.h"

#include <QLineEdit>

#include <algorithm>

namespace varnook {

int LineEditText::characterCount() const {
    return static_cast<int>(m_box->text().toStdU32String().size());
}

void LineEditText::setSelectionStart(int start) {
    m_start = std::clamp(start, 0, characterCount());
    m_length = 0;
}

void LineEditText::setSelectionLength(int length) {
    m_length = std::clamp(length, 0, characterCount() - m_start);
}

std::string LineEditText::selectedText() const {
    // The box's text may have changed since the selection was set; stay within it.
    const std::u32string characters = m_box->text().toStdU32String();
    // substr throws when its start is past the end, while it shortens an overlong length by
    // itself.
    const std::size_t start = std::min(static_cast<std::size_t>(m_start), characters.size());
    const std::u32string selected = characters.substr(start, static_cast<std::size_t>(m_length));
    return QString::fromStdU32String(selected).toStdString();
}

} // namespace varnook

/*
 * Splits a string into UTF-8 characters when the text is set, so that selection indexes count
 * characters and not bytes. Joining the pieces gives back the same bytes, even where they are not
 * valid UTF-8. Callers set the start before the length, since setting a start empties the
 * selection.
 */
#include "romtext/selectable_text.h"

namespace romtext {

namespace {

// The length of the UTF-8 sequence starting at text[at], or 1 when no valid sequence starts there.
std::size_t sequenceLength(const std::string &text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A sequence cut off by the end of the text counts byte by byte: E3 81 at the end makes two
    // characters.
    if (at + length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

} // namespace

StringTextBox::StringTextBox(const std::string &text) {
    setText(text);
}

void StringTextBox::setText(const std::string &text) {
    m_characters.clear();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        m_characters.push_back(text.substr(at, length));
        at += length;
    }
    // The old indexes could reach past a shorter new text, where at() in selectedText would throw.
    m_selection = {};
}

std::string StringTextBox::text() const {
    std::string joined;
    for (const std::string &character : m_characters)
        joined += character;
    return joined;
}

void StringTextBox::setSelectionStart(int start) {
    m_selection.setStart(start, static_cast<int>(m_characters.size()));
}

void StringTextBox::setSelectionLength(int length) {
    m_selection.setLength(length, static_cast<int>(m_characters.size()));
}

std::string StringTextBox::selectedText() const {
    std::string selected;
    for (int i = m_selection.start(); i < m_selection.start() + m_selection.length(); ++i)
        selected += m_characters.at(static_cast<std::size_t>(i));
    return selected;
}

} // namespace romtext

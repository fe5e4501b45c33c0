#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace romtext {

// What the field writer needs of a text box: the three selection operations. Indexes count
// characters from 0. Text is UTF-8.
class SelectableText {
public:
    virtual ~SelectableText() = default;

    // A start past the end of the text puts the selection at the end.
    virtual void setSelectionStart(int start) = 0;
    virtual void setSelectionLength(int length) = 0;
    [[nodiscard]] virtual std::string selectedText() const = 0;
};

// A selection kept as a text box keeps it over a text of characterCount characters: a start past
// the end stands at the end, setting the start empties the selection, and a length reaches no
// further than the end.
class Selection {
public:
    void setStart(int start, int characterCount) {
        m_start = std::clamp(start, 0, characterCount);
        m_length = 0;
    }
    void setLength(int length, int characterCount) {
        m_length = std::clamp(length, 0, characterCount - m_start);
    }
    [[nodiscard]] int start() const { return m_start; }
    [[nodiscard]] int length() const { return m_length; }

private:
    int m_start = 0;
    int m_length = 0;
};

// A text box over a plain string, for use without a window: each character is one UTF-8 sequence
// (a byte that starts no valid sequence counts as a character of its own).
class StringTextBox final : public SelectableText {
public:
    explicit StringTextBox(const std::string &text = {});

    void setText(const std::string &text);
    [[nodiscard]] std::string text() const;

    void setSelectionStart(int start) override;
    void setSelectionLength(int length) override;
    [[nodiscard]] std::string selectedText() const override;

private:
    std::vector<std::string> m_characters;
    Selection m_selection;
};

} // namespace romtext

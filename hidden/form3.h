#pragma once

#include "hidden/answers.h"

#include <QWidget>

#include <array>

class QLineEdit;
class QPushButton;

namespace hidden {

// The quiz window: two questions and ten answer boxes, a top-level window of its own beside the
// main window. Enter checks the answers, Cancel (or Esc) hides the window with the answers kept;
// the close box unloads it (the window deletes itself). It never touches the ROM image.
class Form3 final : public QWidget {
    Q_OBJECT
public:
    // A fresh quiz with empty boxes and the focus in the first box.
    Form3();

    // The answer box Text<number>, for number 1 to 10; nullptr for any other number.
    [[nodiscard]] QLineEdit *answerBox(int number) const;

    // Enter: when every answer is right, emits answeredRight and then hides the quiz; otherwise
    // shows the modal "wrong answers" message box and leaves the quiz as it is.
    void Command1_Click();

    // Cancel: hides the quiz, keeping what the boxes hold.
    void Command2_Click();

signals:
    // Every answer was right; the quiz hides itself right after this returns.
    void answeredRight();

private:
    std::array<QLineEdit *, AnswerCount> m_boxes{};
    QPushButton *m_enter = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace hidden

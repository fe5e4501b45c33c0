#pragma once

#include "hidden/form3.h"
#include "hidden/form4.h"

#include <QObject>
#include <QString>

class QLineEdit;

namespace hidden {

// Owns the quiz and the hidden room for the run: loads each when it is first shown, shows it
// again as it was left after its button hid it, and loads it afresh after its close box unloaded
// it. Both are top-level windows of their own, so the main window stays usable beside them.
// Whatever is still loaded goes with the launcher.
class QuizLauncher final : public QObject {
    Q_OBJECT
public:
    QuizLauncher() = default;
    Q_DISABLE_COPY_MOVE(QuizLauncher)
    ~QuizLauncher() override;

    // Runs the trigger test on every change of text24's text, typed or set by code. The box must
    // outlive the launcher or be destroyed with its connection.
    void watch(QLineEdit &text24);

    // The trigger test: shows the quiz, modeless, when text is exactly the trigger phrase;
    // otherwise does nothing.
    void Text24_Change(const QString &text);

    // Shows the quiz, loading it first when it is not loaded, and brings it to the front.
    void showQuiz();

    // Shows the hidden room in the same way.
    void showRoom();

    // The loaded windows; nullptr while one is not loaded.
    [[nodiscard]] Form3 *quiz() const { return m_quiz; }
    [[nodiscard]] Form4 *room() const { return m_room; }

private:
    // Each is nullptr while its window is not loaded; a window's own deletion empties it.
    Form3 *m_quiz = nullptr;
    Form4 *m_room = nullptr;
};

} // namespace hidden

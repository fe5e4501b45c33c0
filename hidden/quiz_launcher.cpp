#include "hidden/quiz_launcher.h"

#include "hidden/answers.h"

#include <QLineEdit>

namespace hidden {

namespace {

// The window in slot, loading it first when it is not loaded; the slot empties itself when the
// window goes, as its close box makes it do.
template <typename Window> Window &loaded(QObject &owner, Window *&slot) {
    if (slot == nullptr) {
        slot = new Window;
        QObject::connect(slot, &QObject::destroyed, &owner, [&slot] { slot = nullptr; });
    }
    return *slot;
}

// Shows a window, or brings it to the front when it is already shown.
void bringUp(QWidget &window) {
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

QuizLauncher::~QuizLauncher() {
    delete m_quiz;
    delete m_room;
}

// Not const, though it changes no member: the connection runs Text24_Change, which loads the
// windows, on this very object, so a launcher declared const would be changed through it.
void QuizLauncher::watch(QLineEdit &text24) { // NOLINT(readability-make-member-function-const)
    connect(&text24, &QLineEdit::textChanged, this, &QuizLauncher::Text24_Change);
}

void QuizLauncher::Text24_Change(const QString &text) {
    if (isTriggerPhrase(text))
        showQuiz();
}

void QuizLauncher::showQuiz() {
    const bool fresh = m_quiz == nullptr;
    Form3 &quiz = loaded(*this, m_quiz);
    if (fresh)
        connect(&quiz, &Form3::answeredRight, this, &QuizLauncher::showRoom);
    bringUp(quiz);
}

void QuizLauncher::showRoom() {
    bringUp(loaded(*this, m_room));
}

} // namespace hidden

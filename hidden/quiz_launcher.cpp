#include "quiz_launcher.h"

#include "answers.h"

#include <QLineEdit>

namespace hidden {

namespace {

// Shows a window, or brings it to the front when it is already shown.
void bringUp(QWidget &window) {
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

QuizLauncher::~QuizLauncher() {
    delete m_quiz.data();
    delete m_room.data();
}

void QuizLauncher::watch(QLineEdit &text24) {
    connect(&text24, &QLineEdit::textChanged, this, &QuizLauncher::Text24_Change);
}

void QuizLauncher::Text24_Change(const QString &text) {
    if (isTriggerPhrase(text))
        showQuiz();
}

void QuizLauncher::showQuiz() {
    if (!m_quiz) {
        m_quiz = new Form3;
        connect(m_quiz, &Form3::answeredRight, this, &QuizLauncher::showRoom);
    }
    bringUp(*m_quiz);
}

void QuizLauncher::showRoom() {
    if (!m_room)
        m_room = new Form4;
    bringUp(*m_room);
}

} // namespace hidden

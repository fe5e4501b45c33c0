/*
 * Compares texts with the quiz's constants, character for character.
 */
#include "hidden/answers.h"

namespace hidden {

bool isTriggerPhrase(const QString &text) {
    return text == TriggerPhrase;
}

bool answersAreRight(const std::array<QString, AnswerCount> &answers) {
    bool right = true;
    // The comparison stands left of &&, so it runs regardless.
    for (std::size_t i = 0; i < AnswerCount; ++i)
        right = (answers.at(i) == QuizAnswers.at(i)) && right;
    return right;
}

} // namespace hidden

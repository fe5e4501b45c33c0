#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>

namespace hidden {

// Typed into the main window's first Configuration box, or loaded into it, this opens the quiz.
inline constexpr QLatin1String TriggerPhrase{"Big Owl Dusty Kettle"};

inline constexpr std::size_t AnswerCount = 10;

// The quiz's answers, box by box: the first seven answer the first question, in alphabetical
// order; the last three answer the second, which asks for them in that order.
inline constexpr std::array<QLatin1String, AnswerCount> QuizAnswers{{
    QLatin1String{"Bolt"},
    QLatin1String{"Cask"},
    QLatin1String{"Daisy"},
    QLatin1String{"Dove"},
    QLatin1String{"Dr. W"},
    QLatin1String{"Fawn"},
    QLatin1String{"Vane"},
    QLatin1String{"Crumpled Paper"},
    QLatin1String{"Mint"},
    QLatin1String{"Silk"},
}};

// True when text is the trigger phrase exactly: same case, whole text, no trimming.
[[nodiscard]] bool isTriggerPhrase(const QString &text);

// True when every box's text equals its answer exactly (same case, no trimming); every box is
// compared, even after one is found wrong.
[[nodiscard]] bool answersAreRight(const std::array<QString, AnswerCount> &answers);

} // namespace hidden

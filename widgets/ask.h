#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace widgets {

// An answer a window's question can offer, each with a button of its own.
enum class Choice { Save, Discard, Reload, WriteAnyway, Cancel };

// A question and the answers it offers, in the order their buttons stand. Esc and the close box
// give Cancel, which every question offers.
struct Question {
    QString text;
    std::vector<Choice> choices;
    Choice byDefault = Choice::Cancel; // the answer Enter gives
};

// How a window asks the user a question and learns the answer. Tests pass their own to answer
// without a message box.
using Ask = std::function<Choice(const Question &question)>;

// The windows' own way: a modal question message box titled "Varnook" over parent, one button
// for each answer ("&Save", "&Discard", "&Reload", "&Write Anyway", "&Cancel").
[[nodiscard]] Ask messageBoxAsk(QWidget *parent);

} // namespace widgets

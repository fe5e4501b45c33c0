#pragma once

#include "widgets/tests/window_test_support.h"

#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace windows::testing {

// A main window over a synthetic ROM of its own, whose Load ROM picks choice (that ROM, unless a
// test says otherwise) without asking, whose messages are collected, whose questions are answered
// from answers and whose file dialogs from chosenFiles (none chosen once it is empty).
struct LoadedEditor {
    explicit LoadedEditor(std::size_t size = romtext::testing::FullRomSize + 64)
        : rom(size) {}

    romtext::testing::SyntheticRom rom;
    romtext::ASCIIControl control;
    widgets::testing::Reports reports;
    widgets::testing::Answers answers;
    widgets::testing::Reports informed;                 // what the window said it did or found
    std::deque<std::optional<std::string>> chosenFiles; // the file dialogs' answers, in turn
    std::vector<Form1::FileQuestion> fileQuestions;     // what they were asked
    std::string choice = rom.path();                    // what Load ROM picks
    Form1 form{control,
               [this] {
                   control.setRomPath(choice);
                   return true;
               },
               reports.sink(),
               answers.sink(),
               [this](const Form1::FileQuestion &question) {
                   fileQuestions.push_back(question);
                   if (chosenFiles.empty())
                       return std::optional<std::string>();
                   std::optional<std::string> chosen = chosenFiles.front();
                   chosenFiles.pop_front();
                   return chosen;
               },
               informed.sink()};
};

} // namespace windows::testing

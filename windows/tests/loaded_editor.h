#pragma once

#include "widgets/tests/window_test_support.h"

#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"

namespace windows::testing {

// A main window over a synthetic ROM of its own, whose Load ROM picks choice (that ROM, unless a
// test says otherwise) without asking,
// whose messages are collected and whose questions are answered from answers.
struct LoadedEditor {
    romtext::testing::SyntheticRom rom{romtext::testing::FullRomSize + 64};
    romtext::ASCIIControl control;
    widgets::testing::Reports reports;
    widgets::testing::Answers answers;
    std::string choice = rom.path(); // what Load ROM picks
    Form1 form{control,
               [this] {
                   control.setRomPath(choice);
                   return true;
               },
               reports.sink(), answers.sink()};
};

} // namespace windows::testing

#pragma once

#include "widgets/tests/window_test_support.h"

#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"

namespace windows::testing {

// A main window over a synthetic ROM of its own, whose Load ROM picks that ROM without asking and
// whose messages are collected.
struct LoadedEditor {
    romtext::testing::SyntheticRom rom{romtext::testing::FullRomSize + 64};
    romtext::ASCIIControl control;
    widgets::testing::Reports reports;
    Form1 form{control,
               [this] {
                   control.setRomPath(rom.path());
                   return true;
               },
               reports.sink()};
};

} // namespace windows::testing

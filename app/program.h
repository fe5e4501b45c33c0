#pragma once

#include "hidden/quiz_launcher.h"
#include "windows/form1.h"

#include <optional>
#include <string>

namespace app {

// The program's windows, wired together: the main window, and the hidden quiz that a phrase in
// its first Configuration box opens. This is the one place that knows both.
class Program {
public:
    // The main window over control, which must outlive the program; chooseRom and report as
    // Form1 takes them (empty for the Open ROM dialog and message boxes).
    explicit Program(romtext::ASCIIControl &control, windows::Form1::ChooseRom chooseRom = {},
                     widgets::Report report = {});

    [[nodiscard]] windows::Form1 &mainWindow() { return m_form1; }

    // Shows the main window and opens file in it as Load ROM opens a chosen file: a failure shows
    // its message over the empty window, which stays open.
    void start(const std::optional<std::string> &file);
    [[nodiscard]] hidden::QuizLauncher &quiz() { return m_quiz; }

private:
    windows::Form1 m_form1;
    hidden::QuizLauncher m_quiz;
};

} // namespace app

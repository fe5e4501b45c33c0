#include "app/program.h"

namespace app {

namespace {

// The first box of the Configuration frame, whose text the quiz watches.
constexpr int TriggerBox = 24;

} // namespace

Program::Program(romtext::ASCIIControl &control, windows::Form1::ChooseRom chooseRom,
                 widgets::Report report)
    : m_form1(control, std::move(chooseRom), std::move(report)) {
    m_quiz.watch(*m_form1.box(TriggerBox));
}

void Program::start(const std::optional<std::string> &file) {
    m_form1.show();
    if (file)
        static_cast<void>(m_form1.openRom(*file));
}

} // namespace app

// Takes the screenshot of the main window that the README shows:
//   screenshot OUT.png
// It builds the real Form1 over a synthetic ROM image whose 35 fields hold sample texts, loads
// that image as Load ROM does, and saves the window's picture. Exits with 1, saying why, when the
// load fails or the picture cannot be written; with 2 on wrong arguments. scripts/screenshots
// runs it on the offscreen platform.

#include "windows/form1.h"

#include "romtext/ascii_control.h"
#include "romtext/field_table.h"
#include "romtext/tests/synthetic_rom.h"

#include <QApplication>
#include <QPixmap>
#include <QString>

#include <array>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

namespace {

// A text for each row of the field table, in row order, as a game's option screens might hold
// them; each fits its field and its box.
constexpr std::array<std::string_view, romtext::FieldCount> SampleTexts{{
    "Press Start",
    "New Game",
    "Easy",
    "Normal",
    "Hard",
    "Load",
    "Yes",
    "No",
    "Back",
    "Select a file",
    "Erase a saved game",
    "OK",
    "End",
    "Choose your options",
    "Music and sound effects",
    "Stereo",
    "Mono",
    "Controller buttons for actions",
    "Jump",
    "Attack",
    "Open map",
    "Pause",
    "Speed",
    "Walk with the control pad",
    "Press A to talk or read",
    "Press B to jump over gaps",
    "Press X to open the map",
    "Press Y to use an item",
    "Press L or R to turn",
    "Press Select to save often",
    "Saved game 1",
    "Saved game 2",
    "Empty file",
    "Lv",
    "Time",
}};

// Each field holds its text and spaces after it, as a game's own tables do, so that no box shows
// the 0x00 filler that the editor itself writes after an edited text.
void fillFields(const romtext::testing::SyntheticRom &rom) {
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        std::string text(SampleTexts.at(row));
        text.resize(static_cast<std::size_t>(romtext::FieldTable.at(row).byteCount()), ' ');
        rom.putField(row, text);
    }
}

} // namespace

int main(int argc, char *argv[]) {
    const std::span<char *> args(argv, static_cast<std::size_t>(argc));
    if (args.size() != 2) {
        std::cerr << "usage: screenshot OUT.png\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(args[1]);
    const QApplication app(argc, argv);

    const romtext::testing::SyntheticRom rom(romtext::testing::FullRomSize);
    fillFields(rom);

    romtext::ASCIIControl control;
    bool failed = false;
    windows::Form1 form1(
        control,
        [&] {
            control.setRomPath(rom.path());
            return true;
        },
        [&](const QString &message) {
            std::cerr << "screenshot: " << message.toStdString() << '\n';
            failed = true;
        });
    form1.show();
    form1.OOpen_Click();
    QApplication::processEvents();
    if (failed)
        return 1;
    if (!form1.grab().save(out, "PNG")) {
        std::cerr << "screenshot: " << out.toStdString() << ": cannot write the picture\n";
        return 1;
    }
    return 0;
}

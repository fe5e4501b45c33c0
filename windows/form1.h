#pragma once

#include "widgets/code_table_validator.h"
#include "widgets/report.h"

#include "romtext/ascii_control.h"
#include "romtext/field_commands.h"
#include "romtext/field_table.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;

namespace windows {

// The main window: the 35 boxes of the field table, the File menu and the Apply Changes and Exit
// buttons. Its commands never throw: a command that fails tells the user through its Report and
// leaves the boxes and RomPath as they were.
class Form1 final : public QMainWindow {
    Q_OBJECT
public:
    // Asks the user for a ROM image, modally; true when one was chosen, which has then been put
    // in the control's RomPath. The default shows the Open ROM dialog.
    using ChooseRom = std::function<bool()>;

    // control holds RomPath and does the reading and writing; it must outlive the window. An
    // empty chooseRom or report stands for the Open ROM dialog and a message box.
    explicit Form1(romtext::ASCIIControl &control, ChooseRom chooseRom = {},
                   widgets::Report report = {}, QWidget *parent = nullptr);

    // The box Text<number>, for number 1 to 35; nullptr for any other number.
    [[nodiscard]] QLineEdit *box(int number) const;

    // Load ROM: asks for a ROM image, reads every field and only then fills every box. When the
    // user chooses nothing nothing changes; when a read fails no box changes, RomPath returns to
    // the image that was open before and the report names the file and the field.
    void OOpen_Click();

    // Apply Changes: writes the fields edited since they were loaded or last written, in table
    // order, and nothing else. A failure is reported, naming the file and the field whose bytes
    // failed, with the fields written before it; an image that changed on disk since is reported
    // with how many fields changed, and nothing is written; nothing is reported on success.
    void Command1_Click();

    // Save ROM: the same write as Apply Changes.
    void SSave_Click() { Command1_Click(); }

    // Exit: ends the program at once, writing nothing and asking nothing.
    void Command2_Click();
    void EExit_Click() { Command2_Click(); }

protected:
    // Closing the window ends the program, as Exit does, even while another window is open.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void buildControls();
    void setTabOrder();
    [[nodiscard]] bool showOpenRomDialog();
    // Puts a text read from the image into a row's box, as its unedited text.
    void showRead(std::size_t row, const std::string &text);

    romtext::ASCIIControl &m_control;
    ChooseRom m_chooseRom;
    widgets::Report m_report;
    widgets::CodeTableValidator m_validator;                // shared by every box
    std::array<QLineEdit *, romtext::FieldCount> m_boxes{}; // by table row
    // Each row's box text as it was last loaded or written: a box whose text differs is edited.
    std::array<QString, romtext::FieldCount> m_savedTexts;
    // What the last Load and the Applies since know of the image, which each Apply checks.
    romtext::ImageKnowledge m_knowledge;
    QPushButton *m_apply = nullptr;
    QPushButton *m_exit = nullptr;
};

} // namespace windows

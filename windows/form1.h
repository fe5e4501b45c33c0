#pragma once

#include "widgets/ask.h"
#include "widgets/field_box.h"
#include "widgets/report.h"

#include "romtext/ascii_control.h"
#include "romtext/edit_session.h"
#include "romtext/field_table.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <array>
#include <expected>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace windows {

// The main window: a box for each row of the field table, the File menu and the Apply Changes and
// Exit buttons, showing one edit session. Its commands never throw: a command that fails tells
// the user through its Report, leaves the boxes and RomPath as they were and puts the focus in
// the box the message is about. Its caption names the open image and marks unwritten edits.
// Nothing typed is lost by accident: Exit and Load ROM ask first while edits are unwritten.
class Form1 final : public QMainWindow {
    Q_OBJECT
public:
    // Asks the user for a ROM image, modally; true when one was chosen, which has then been put
    // in the control's RomPath. The default shows the Open ROM dialog.
    using ChooseRom = std::function<bool()>;

    // What a file dialog asks for: a file to open, or the name of a file to write.
    struct FileQuestion {
        enum class Kind { Open, Save };
        Kind kind;
        QString title;
        QString start;   // the folder or file the dialog starts at
        QString filters; // "ROM images (*.smc *.sfc *.fic)", filters apart by ";;"
    };
    // Asks the user for a file, modally: the path chosen, or nothing when the user chose none. The
    // default is the system's file dialog (QFileDialog), which for a file to write asks before
    // replacing one that exists.
    using ChooseFile = std::function<std::optional<std::string>(const FileQuestion &question)>;

    // control holds RomPath and does the reading and writing; it must outlive the window. An
    // empty chooseRom, report, ask, chooseFile or inform stands for the Open ROM dialog, message
    // boxes and the file dialogs.
    explicit Form1(romtext::ASCIIControl &control, ChooseRom chooseRom = {},
                   widgets::Report report = {}, widgets::Ask ask = {}, ChooseFile chooseFile = {},
                   widgets::Inform inform = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Form1)
    ~Form1() override;

    // The box Text<number>, for a number of the box table; nullptr for any other number.
    [[nodiscard]] QLineEdit *box(int number) const;

    // How many fields are unwritten: their boxes hold a text other than the one last loaded into
    // them or written from them, or a write left their bytes in the file uncertain.
    [[nodiscard]] int unwrittenCount() const;

    // Load ROM: asks for a ROM image, then opens it as openRom does. When the user chooses
    // nothing nothing changes.
    void OOpen_Click();

    // Opens the ROM image at path: while edits are unwritten asks first whether to write them
    // into the open image, discard them or stay; then reads every field and only then fills
    // every box. When a read fails no box changes, the open image stays open, and the report
    // names the file, the field and the image that stays open. True when the image was loaded.
    bool openRom(const std::string &path);

    // Apply Changes: writes the fields edited since they were loaded or last written, in table
    // order, and nothing else. A failure is reported, naming the file and the field whose bytes
    // failed, with the fields written before it; an image that changed on disk since is reported
    // with how many fields changed, and nothing is written; nothing is reported on success.
    void Command1_Click();

    // Save ROM: the same write as Apply Changes.
    void SSave_Click() { Command1_Click(); }

    // Save ROM As: asks where, then writes the edited fields into a new image there, the open
    // image copied with them, and leaves the open image as it was; from then on the new image is
    // the open one. Refuses the open image itself; asks first about a change on disk, as Apply
    // Changes does, and about an image that looks headered.
    void SSaveAs_Click();

    // Create Patch: asks first to write unwritten edits, then for the original image and where to
    // write the patch (the open image's name with .bps offered; .ips makes an IPS patch), writes
    // the patch from the original to the open image as it stands on disk, and says what it wrote.
    void CCreatePatch_Click();

    // Image Information: the open image's size, CRC32, MD5, SHA-1 and SHA-256, and for a headered
    // one the same without its header, in a message whose text can be selected and copied.
    void IImageInformation_Click();

    // Exit: ends the program, writing nothing; while edits are unwritten it asks first whether
    // to write them (and end only if that worked), discard them, or stay.
    void Command2_Click();
    void EExit_Click() { Command2_Click(); }

protected:
    // Closing the window is Exit: it asks as Exit does, and ends the program even while another
    // window is open.
    void closeEvent(QCloseEvent *event) override;

    // A ROM image dropped on the window (one local file whose name the Open ROM dialog would
    // list) is opened as openRom opens it; anything else is refused and changes nothing.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenu();
    void buildControls();
    void setTabOrder();
    [[nodiscard]] bool showOpenRomDialog();
    // Shows the session's saved text of a row in its box.
    void showSaved(std::size_t row);
    // Reads every field of the image at path and fills the boxes, or reports why not, leaving
    // the boxes and the open image as they were; true when it loaded.
    bool load(const std::string &path);
    // Writes the edited fields, as Apply Changes does; true when all were written. When the
    // image changed on disk since it was loaded or last written, nothing is written and the
    // user is asked what to do.
    bool writeEdits();
    // A write that failed and has been reported.
    struct Failed {};
    // Writes the edited fields once, reporting a failure; what changed on disk when ifChanged
    // refused the write, nothing when all were written.
    [[nodiscard]] std::expected<std::optional<romtext::ChangedOnDisk>, Failed>
    writeOnce(romtext::IfChanged ifChanged);
    // Tells the user which rows an earlier write, cut off, had left half done and a command put
    // back; nothing when there are none.
    void reportRestored(const romtext::RowSet &restored);
    // Asks what to do about an image another program changed, naming the file and how many of
    // its fields changed: Reload, Write Anyway or Cancel.
    // The last question names what would be written into: the image itself, or the new image
    // Save ROM As makes of it.
    enum class Into { TheImage, ANewImage };
    [[nodiscard]] widgets::Choice askAboutChangeOnDisk(const romtext::ChangedOnDisk &changed,
                                                       Into into = Into::TheImage);
    // Asks, once an image is opened, before the first write of edited fields into it while it
    // looks headered; true when the write may go on.
    [[nodiscard]] bool mayWriteIntoHeadered();
    // Writes the edited fields into a new image at target, as Save ROM As does; true when it was
    // made.
    bool saveAs(const std::string &target);
    // Reports a command's failure to write a new file, naming it and what failed.
    void reportNotWritten(const QString &what, const QString &why);
    // Loads the open image again, asking first whether to discard the unwritten edits.
    void reloadDiscardingEdits();
    // Asks the question; Cancel puts the focus back where it was.
    widgets::Choice askKeepingFocus(const widgets::Question &question);
    // Whether a question about unwritten edits offers to write them first.
    enum class Saving { Offered, NotOffered };
    // Asks what becomes of the unwritten edits before what follows (in words: "exiting") would
    // lose them; nothing when there are none.
    [[nodiscard]] std::optional<widgets::Choice> askAboutUnwrittenEdits(const QString &before,
                                                                        Saving saving);
    // Settles the unwritten edits before what follows would lose them: true when the caller may
    // go on: there were none, the user had them written, or discarded them.
    bool settleUnwrittenEdits(const QString &before);
    // The caption: the open image's file name, a mark while edits are unwritten, and the
    // program's name; "Varnook" alone while no image is open.
    void updateCaption();
    // Reports a failed command, then puts the focus in the box of the row it is about, if any.
    void reportAbout(const QString &text, std::optional<std::size_t> row);

    romtext::ASCIIControl &m_control;
    ChooseRom m_chooseRom;
    widgets::Report m_report;
    widgets::Ask m_ask;
    ChooseFile m_chooseFile;
    widgets::Inform m_inform;
    bool m_headeredAllowed = false; // the user said to write into the open, headered image
    romtext::EditSession m_session; // the edit the boxes show
    std::array<widgets::FieldBox *, romtext::FieldCount> m_boxes{}; // by table row
    QPushButton *m_apply = nullptr;
    QPushButton *m_exit = nullptr;
    bool m_exiting = false; // the unwritten edits are settled and the program is ending
    std::string m_dropped;  // the ROM image dropped last, opened once its drop has ended
    QTimer m_openDropped;
    QMetaObject::Connection m_followFocus; // draws Apply Changes as the default as the focus moves
};

// The system's file dialog over parent, as Form1 asks for files by default:
// QFileDialog::getOpenFileName or getSaveFileName.
[[nodiscard]] Form1::ChooseFile fileDialog(QWidget *parent);

} // namespace windows

#pragma once

#include "widgets/report.h"
#include "windows/rom_folders.h"

#include "romtext/ascii_control.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace windows {

class FileList;

// Where the Open ROM dialog's lists can go.
struct RomPlaces {
    std::vector<std::string> roots; // the drive list: the file system's roots
    std::string start;              // the absolute directory the lists start at
};

// The mounted file systems' roots and the process's current directory.
[[nodiscard]] RomPlaces systemPlaces();

// The Open ROM dialog: a drive list, a directory list and a file list of ROM images. Choosing a
// file (double-click, or Open or Enter with a file selected) puts its full path in the control's
// RomPath and accepts the dialog; closing it any other way (Esc, the window system's close key)
// rejects it and leaves RomPath alone. Entering the file list (Tab, Shift+Tab or a click) selects
// the file that has the focus, so the focus frame always marks the file Enter opens. Every item
// carries its full name as its tooltip. Walking the lists never changes the process's current
// directory; a drive or directory that cannot be read is reported and the lists stay where they
// were, the directory list's highlight back on the directory shown. Every path shown or reported
// is decoded as the file system's names are (QFile::decodeName).
class Form2 final : public QDialog {
    Q_OBJECT
public:
    // An empty report stands for a message box.
    explicit Form2(romtext::ASCIIControl &control, RomPlaces places = systemPlaces(),
                   widgets::Report report = {}, QWidget *parent = nullptr);

    // The directory the lists show.
    [[nodiscard]] const std::string &folder() const { return m_folder; }

    // Moves the lists to folder; false, after reporting why, when it cannot be read, with the
    // lists and the directory list's highlight on the directory they showed.
    bool moveTo(const std::string &folder);

    // Open, Enter or a double-click on a file: chooses the selected file; with none selected the
    // dialog stays open and nothing changes.
    void Command1_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Drive1_Change(int index);
    void enterDirectory(const QTreeWidgetItem *item);
    void showListing(const std::string &folder, FolderListing listing);
    void showDrive();

    romtext::ASCIIControl &m_control;
    RomPlaces m_places;
    widgets::Report m_report;
    std::vector<std::string> m_patterns;
    std::string m_folder;
    std::vector<std::string> m_directories; // the directory list's paths, by item
    QTreeWidget *m_dirList = nullptr;
    QTreeWidgetItem *m_folderItem = nullptr; // the directory list's item of m_folder
    QComboBox *m_driveList = nullptr;
    FileList *m_fileList = nullptr;
    QPushButton *m_open = nullptr;
};

} // namespace windows

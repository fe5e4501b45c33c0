#include "widgets/tests/layout_checks.h"
#include "widgets/tests/window_test_support.h"

#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

using romtext::testing::ScratchDir;
using widgets::testing::pixels;
using widgets::testing::press;
using widgets::testing::Reports;
using widgets::testing::showActive;
using widgets::testing::Soon;
using windows::Form2;
using windows::RomPlaces;

namespace {

// A folder of ROM images and other files, with a subfolder, and a second "drive" beside it.
struct Folders {
    Folders() {
        std::filesystem::create_directories(roms / "sub");
        std::filesystem::create_directories(other);
        for (const char *name : {"b.smc", "A.SFC", "notes.txt", ".hidden.smc"})
            std::ofstream(roms / name) << "x";
        std::ofstream(roms / "sub" / "deep.fic") << "x";
        std::ofstream(other / "x.sfc") << "x";
    }

    [[nodiscard]] RomPlaces places(const std::string &secondRoot = {}) const {
        return {{"/", secondRoot.empty() ? other.string() : secondRoot}, roms.string()};
    }

    ScratchDir scratch;
    std::filesystem::path roms = scratch.path() / "roms";
    std::filesystem::path other = scratch.path() / "other";
};

// The dialog over Folders, with RomPath holding an earlier choice.
struct Dialog {
    explicit Dialog(const std::string &secondRoot = {})
        : form(control, folders.places(secondRoot), reports.sink()) {
        control.setRomPath("/earlier.smc");
    }

    template <typename Widget> [[nodiscard]] Widget &child(const char *name) const {
        return *form.findChild<Widget *>(QString::fromLatin1(name));
    }
    [[nodiscard]] QListWidget &files() const { return child<QListWidget>("File1"); }
    [[nodiscard]] QTreeWidget &directories() const { return child<QTreeWidget>("Dir1"); }
    [[nodiscard]] QComboBox &drives() const { return child<QComboBox>("Drive1"); }

    [[nodiscard]] QStringList fileNames() const {
        QStringList names;
        for (int row = 0; row < files().count(); ++row)
            names << files().item(row)->text();
        return names;
    }

    // The directory list's entries, each indented by its depth.
    [[nodiscard]] QStringList directoryNames() const {
        QStringList names;
        for (QTreeWidgetItemIterator it(&directories()); *it != nullptr; ++it) {
            int depth = 0;
            for (const QTreeWidgetItem *up = (*it)->parent(); up != nullptr; up = up->parent())
                ++depth;
            names << QString(depth, QLatin1Char(' ')) + (*it)->text(0);
        }
        return names;
    }

    QTreeWidgetItem &directory(const QString &name) const {
        return *directories().findItems(name, Qt::MatchExactly | Qt::MatchRecursive).front();
    }

    void selectFile(const QString &name) const {
        files().setCurrentItem(files().findItems(name, Qt::MatchExactly).front());
    }

    // As a person double-clicks: a press and release, then the second press.
    static void doubleClick(QAbstractItemView &view, const QRect &itemRect) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, itemRect.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, itemRect.center());
    }

    Folders folders;
    romtext::ASCIIControl control;
    Reports reports;
    Form2 form;
};

[[nodiscard]] std::string currentDirectory() {
    return std::filesystem::current_path().string();
}

} // namespace

class Form2Test : public QObject {
    Q_OBJECT

private slots:
    void controlsSitWhereTheLayoutSays_data();
    void controlsSitWhereTheLayoutSays();
    void controlsNeitherOverlapNorLeaveTheDialog();
    void dialogIsSizableWithNoControlBox();
    void tabWalksDriveDirectoryFileOpen();
    void listsStartAtTheStartFolderShowingOnlyVisibleRomImages();
    void choosingAFileSetsRomPathAndCloses_data();
    void choosingAFileSetsRomPathAndCloses();
    void withNoFileSelectedTheDialogStaysOpen_data();
    void withNoFileSelectedTheDialogStaysOpen();
    void closingWithoutAChoiceLeavesRomPath_data();
    void closingWithoutAChoiceLeavesRomPath();
    void walkingTheDirectoryListMovesTheFileListButNotTheProcess();
    void aDriveChangeMovesBothLists();
    void anUnreadableDriveIsReportedAndTheListsStay();
    void loadRomShowsTheDialogModally();
};

void Form2Test::controlsSitWhereTheLayoutSays_data() {
    QTest::addColumn<QRect>("place");
    QTest::newRow("Dir1") << pixels(120, 120, 1935, 1890);
    QTest::newRow("Drive1") << pixels(120, 2040, 1935, 315);
    QTest::newRow("File1") << pixels(2160, 120, 1815, 2235);
    QTest::newRow("Command1") << pixels(1560, 2400, 1035, 435);
}

void Form2Test::controlsSitWhereTheLayoutSays() {
    QFETCH(const QRect, place);
    const Dialog dialog;
    const QWidget &widget = dialog.child<QWidget>(QTest::currentDataTag());
    QCOMPARE(widget.geometry(), place);
    QCOMPARE(widget.parentWidget(), &dialog.form);
}

void Form2Test::controlsNeitherOverlapNorLeaveTheDialog() {
    const Dialog dialog;
    QCOMPARE(widgets::testing::overlappingControls(dialog.form),
             QSet<widgets::testing::NamePair>());
    QCOMPARE(widgets::testing::controlsOutsideTheirParent(dialog.form), QStringList());
}

void Form2Test::dialogIsSizableWithNoControlBox() {
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    QCOMPARE(dialog.form.windowTitle(), QStringLiteral("Open ROM"));
    QCOMPARE(dialog.form.size(), widgets::toPixels(4050, 2910));
    QCOMPARE(dialog.child<QPushButton>("Command1").text(), QStringLiteral("Open"));
    QVERIFY(dialog.child<QPushButton>("Command1").isDefault());
    const Qt::WindowFlags flags = dialog.form.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog.form.windowIcon().availableSizes().value(0), QSize(32, 32));

    QVERIFY(dialog.form.minimumSize() != dialog.form.maximumSize());
    const QRect files = dialog.files().geometry();
    dialog.form.resize(500, 400);
    QCOMPARE(dialog.files().geometry(), files);
}

void Form2Test::tabWalksDriveDirectoryFileOpen() {
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Drive1"));
    QCOMPARE(widgets::testing::tabWalk(4),
             QStringList({QStringLiteral("Dir1"), QStringLiteral("File1"),
                          QStringLiteral("Command1"), QStringLiteral("Drive1")}));
}

void Form2Test::listsStartAtTheStartFolderShowingOnlyVisibleRomImages() {
    const Dialog dialog;
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("A.SFC"), QStringLiteral("b.smc")}));

    QStringList expected{QStringLiteral("/")};
    QString indent;
    for (const auto &part : dialog.folders.roms.relative_path()) {
        indent += QLatin1Char(' ');
        expected << indent + QString::fromStdString(part.string());
    }
    expected << indent + QStringLiteral(" sub");
    QCOMPARE(dialog.directoryNames(), expected);
    QCOMPARE(dialog.drives().currentText(), QStringLiteral("/"));
    QVERIFY(dialog.reports.messages.isEmpty());
}

void Form2Test::choosingAFileSetsRomPathAndCloses_data() {
    using Choose = std::function<void(Dialog &)>;
    QTest::addColumn<Choose>("choose");
    QTest::newRow("double-click") << Choose([](Dialog &dialog) {
        QListWidget &files = dialog.files();
        Dialog::doubleClick(files, files.visualItemRect(files.item(1)));
    });
    QTest::newRow("Open") << Choose([](Dialog &dialog) {
        dialog.selectFile(QStringLiteral("b.smc"));
        QTest::mouseClick(&dialog.child<QPushButton>("Command1"), Qt::LeftButton);
    });
    QTest::newRow("Enter in the file list") << Choose([](Dialog &dialog) {
        dialog.selectFile(QStringLiteral("b.smc"));
        dialog.files().setFocus();
        press(&dialog.files(), Qt::Key_Return);
    });
    QTest::newRow("Enter in the drive list") << Choose([](Dialog &dialog) {
        dialog.selectFile(QStringLiteral("b.smc"));
        press(&dialog.drives(), Qt::Key_Enter);
    });
}

void Form2Test::choosingAFileSetsRomPathAndCloses() {
    using Choose = std::function<void(Dialog &)>;
    QFETCH(const Choose, choose);
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    choose(dialog);
    QCOMPARE(dialog.control.RomPath(), (dialog.folders.roms / "b.smc").string());
    QCOMPARE(dialog.form.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.form.isVisible());
}

void Form2Test::withNoFileSelectedTheDialogStaysOpen_data() {
    using Press = std::function<void(Dialog &)>;
    QTest::addColumn<Press>("pressing");
    QTest::newRow("Open") << Press([](Dialog &dialog) {
        QTest::mouseClick(&dialog.child<QPushButton>("Command1"), Qt::LeftButton);
    });
    QTest::newRow("Enter") << Press(
        [](Dialog &dialog) { press(&dialog.drives(), Qt::Key_Return); });
    QTest::newRow("double-click below the files") << Press([](Dialog &dialog) {
        QListWidget &files = dialog.files();
        Dialog::doubleClick(
            files, QRect(files.viewport()->rect().bottomLeft() - QPoint(-4, 8), QSize(2, 2)));
    });
}

void Form2Test::withNoFileSelectedTheDialogStaysOpen() {
    using Press = std::function<void(Dialog &)>;
    QFETCH(const Press, pressing);
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    dialog.files().setFocus(); // focus alone sets a current item but selects none
    dialog.drives().setFocus();
    pressing(dialog);
    QVERIFY(dialog.form.isVisible());
    QCOMPARE(dialog.control.RomPath(), std::string("/earlier.smc"));
}

void Form2Test::closingWithoutAChoiceLeavesRomPath_data() {
    using Close = std::function<void(Dialog &)>;
    QTest::addColumn<Close>("close");
    QTest::newRow("Esc") << Close([](Dialog &dialog) { press(&dialog.drives(), Qt::Key_Escape); });
    QTest::newRow("the window system's close key")
        << Close([](Dialog &dialog) { dialog.form.close(); });
}

void Form2Test::closingWithoutAChoiceLeavesRomPath() {
    using Close = std::function<void(Dialog &)>;
    QFETCH(const Close, close);
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    dialog.selectFile(QStringLiteral("b.smc"));
    close(dialog);
    QVERIFY(!dialog.form.isVisible());
    QCOMPARE(dialog.form.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.control.RomPath(), std::string("/earlier.smc"));
}

void Form2Test::walkingTheDirectoryListMovesTheFileListButNotTheProcess() {
    const std::string processDirectory = currentDirectory();
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    QTreeWidget &directories = dialog.directories();
    Dialog::doubleClick(directories,
                        directories.visualItemRect(&dialog.directory(QStringLiteral("sub"))));
    QCOMPARE(dialog.form.folder(), (dialog.folders.roms / "sub").string());
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("deep.fic")}));

    // Enter walks too, here back up to the parent.
    directories.setFocus();
    directories.setCurrentItem(&dialog.directory(QStringLiteral("roms")));
    press(&directories, Qt::Key_Return);
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    QVERIFY(dialog.form.isVisible());

    dialog.selectFile(QStringLiteral("A.SFC"));
    QTest::mouseClick(&dialog.child<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(dialog.control.RomPath(), (dialog.folders.roms / "A.SFC").string());
    QCOMPARE(currentDirectory(), processDirectory);
}

void Form2Test::aDriveChangeMovesBothLists() {
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    press(&dialog.drives(), Qt::Key_Down);
    QCOMPARE(dialog.drives().currentText(), QString::fromStdString(dialog.folders.other.string()));
    QCOMPARE(dialog.form.folder(), dialog.folders.other.string());
    QCOMPARE(dialog.directoryNames().last().trimmed(), QStringLiteral("other"));
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("x.sfc")}));
    QVERIFY(dialog.reports.messages.isEmpty());
}

void Form2Test::anUnreadableDriveIsReportedAndTheListsStay() {
    const ScratchDir elsewhere;
    const std::string gone = (elsewhere.path() / "unplugged").string();
    Dialog dialog(gone);
    QVERIFY(showActive(dialog.form));
    const QStringList directoriesBefore = dialog.directoryNames();
    press(&dialog.drives(), Qt::Key_Down);

    QCOMPARE(dialog.reports.messages.size(), 1);
    QVERIFY2(dialog.reports.messages.front().contains(QString::fromStdString(gone)),
             qPrintable(dialog.reports.messages.front()));
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    QCOMPARE(dialog.drives().currentText(), QStringLiteral("/"));
    QCOMPARE(dialog.directoryNames(), directoriesBefore);
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("A.SFC"), QStringLiteral("b.smc")}));
}

void Form2Test::loadRomShowsTheDialogModally() {
    const romtext::testing::SyntheticRom rom;
    rom.putField(0, "Chosen");
    const std::string processDirectory = currentDirectory();
    std::filesystem::current_path(rom.dir());

    romtext::ASCIIControl control;
    Reports reports;
    windows::Form1 form(control, {}, reports.sink());
    QString dialogTitle;
    const Soon choose([&] {
        auto *dialog = qobject_cast<Form2 *>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        dialogTitle = dialog->windowTitle();
        auto *files = dialog->findChild<QListWidget *>(QStringLiteral("File1"));
        files->setCurrentRow(0);
        dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    form.OOpen_Click();
    std::filesystem::current_path(processDirectory);

    QCOMPARE(dialogTitle, QStringLiteral("Open ROM"));
    QCOMPARE(control.RomPath(), rom.path());
    QCOMPARE(form.box(1)->text(), QStringLiteral("Chosen________"));
    QVERIFY(reports.messages.isEmpty());
}

QTEST_MAIN(Form2Test)
#include "form2_test.moc"

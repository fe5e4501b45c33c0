/*
 * Drives the Open ROM dialog with key presses and mouse clicks and checks what it leaves in
 * RomPath, in its lists, in its result and in the collected messages. Apart from the empty-folder
 * test and the one that goes through Form1, a test builds its own Dialog over a scratch folder
 * tree, whose RomPath is preset so that an unwanted write shows. Tests that depend on focus show
 * the dialog with showActive before they send input. Several tests keep a whole interaction in
 * each data row as a std::function, which the test body runs between a common setup and common
 * checks.
 */
#include "widgets/tests/layout_checks.h"
#include "widgets/tests/window_test_support.h"

#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <system_error>

using romtext::testing::ScratchDir;
using widgets::testing::DefaultFaceAt;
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
    // The member initializers have run by now, so the paths already point into the scratch
    // directory. Creating roms/sub creates roms on the way; empty gets no content, and
    // enterInAnEmptyFileListKeepsTheDialogOpen relies on that.
    Folders() {
        std::filesystem::create_directories(roms / "sub");
        std::filesystem::create_directories(other);
        std::filesystem::create_directories(empty);
        // The tests expect just A.SFC and b.smc to be listed, in that order, and address them as
        // rows 0 and 1. The other two names must stay out, one for its suffix and one for its
        // leading dot. Another visible ROM image here would shift the rows and break the expected
        // lists.
        for (const char *name : {"b.smc", "A.SFC", "notes.txt", ".hidden.smc"})
            std::ofstream(roms / name) << "x";
        // The only file in sub, with a name and suffix found nowhere else in the tree, so a list
        // that shows it can only have come from sub.
        std::ofstream(roms / "sub" / "deep.fic") << "x";
        std::ofstream(other / "x.sfc") << "x";
    }

    // The first drive is the root, which contains the start folder, and the second is one Down key
    // away from it. An empty secondRoot means the readable folder other; a test passes a path of
    // its own to get a drive that fails.
    [[nodiscard]] RomPlaces places(const std::string &secondRoot = {}) const {
        return {{"/", secondRoot.empty() ? other.string() : secondRoot}, roms.string()};
    }

    // Members are initialized in the order of their declaration, so scratch has to stay ahead of
    // the three paths derived from it.
    ScratchDir scratch;
    std::filesystem::path roms = scratch.path() / "roms";
    std::filesystem::path other = scratch.path() / "other";
    std::filesystem::path empty = scratch.path() / "empty"; // no ROM image, no subfolder
};

// The dialog over Folders, with RomPath holding an earlier choice.
struct Dialog {
    // The path is set once the form exists and names no file of the tree. Finding it unchanged
    // later therefore means that the dialog wrote nothing.
    explicit Dialog(const std::string &secondRoot = {})
        : form(control, folders.places(secondRoot), reports.sink()) {
        control.setRomPath("/earlier.smc");
    }

    // The result of findChild is dereferenced directly, so name must be the object name of a child
    // of type Widget. The method can be const and still hand out a widget to change, because the
    // form does not pass its constness on to its children.
    template <typename Widget> [[nodiscard]] Widget &child(const char *name) const {
        return *form.findChild<Widget *>(QString::fromLatin1(name));
    }
    [[nodiscard]] QListView &files() const { return child<QListView>("File1"); }
    [[nodiscard]] QModelIndex file(int row) const { return files().model()->index(row, 0); }
    [[nodiscard]] QTreeWidget &directories() const { return child<QTreeWidget>("Dir1"); }
    [[nodiscard]] QComboBox &drives() const { return child<QComboBox>("Drive1"); }

    // Reads the rows from the model rather than from the disk, so it gives what the list offers,
    // in list order, including rows scrolled out of sight.
    [[nodiscard]] QStringList fileNames() const {
        QStringList names;
        for (int row = 0; row < files().model()->rowCount(); ++row)
            names << file(row).data().toString();
        return names;
    }

    // The directory list's entries, each indented by its depth.
    [[nodiscard]] QStringList directoryNames() const {
        QStringList names;
        for (QTreeWidgetItemIterator it(&directories()); *it != nullptr; ++it) {
            // The depth is the number of ancestors: the top entry has none and gets no space, its
            // child gets one, a grandchild two. The iterator visits a parent before its children,
            // so the result reads like the tree from top to bottom.
            int depth = 0;
            for (const QTreeWidgetItem *up = (*it)->parent(); up != nullptr; up = up->parent())
                ++depth;
            names << QString(depth, QLatin1Char(' ')) + (*it)->text(0);
        }
        return names;
    }

    // Searches all levels and takes the first match, so the name must be present and should occur
    // only once in the tree. The tree owns the item.
    QTreeWidgetItem &directory(const QString &name) const {
        return *directories().findItems(name, Qt::MatchExactly | Qt::MatchRecursive).front();
    }

    // The search starts at row 0 and stops after one hit, so the list must hold the name. Setting
    // the current index through the view also selects the row, which matters because Open goes by
    // the selection.
    void selectFile(const QString &name) const {
        files().setCurrentIndex(
            files().model()->match(file(0), Qt::DisplayRole, name, 1, Qt::MatchExactly).front());
    }

    // As a person double-clicks: a press and release, then the second press.
    static void doubleClick(QAbstractItemView &view, const QRect &itemRect) {
        // Item views take mouse input on their viewport, and visualRect and visualItemRect give
        // viewport coordinates, so the centre can be used as it is.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, itemRect.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, itemRect.center());
    }

    // The form is built from the three members above it, so it has to stay last: it is then
    // constructed after them and destroyed before them.
    Folders folders;
    romtext::ASCIIControl control;
    Reports reports;
    Form2 form;
};

[[nodiscard]] std::string currentDirectory() {
    return std::filesystem::current_path().string();
}

// A path as the file system's names are decoded.
[[nodiscard]] QString decoded(const std::filesystem::path &path) {
    // Passes the raw bytes of the path to Qt's file name decoding. QString::fromStdString would
    // read them as UTF-8 whatever the file system's encoding is.
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The ways a directory that was listed can fail to be read when it is entered.
enum class Unreadable { Removed, ReplacedByAFile, WithoutPermission };

// Makes the listed directory at path unreadable as kind says; false when the kind cannot make it
// so here (permission bits stop nothing for root).
[[nodiscard]] bool makeUnreadable(const std::filesystem::path &path, Unreadable kind) {
    namespace fs = std::filesystem;
    switch (kind) {
    case Unreadable::Removed:
        // remove deletes a directory only when it is empty and throws otherwise, so path must have
        // no content for this kind and the next.
        fs::remove(path);
        return true;
    case Unreadable::ReplacedByAFile:
        fs::remove(path);
        std::ofstream(path) << "x";
        return true;
    case Unreadable::WithoutPermission: {
        // Takes read, write and search permission from everyone, the owner included. The caller
        // has to restore them, also when this function returns false.
        fs::permissions(path, fs::perms::none);
        std::error_code error;
        // Opening the directory is the actual test. The overload with an error code reports a
        // refusal instead of throwing; for root the open succeeds, error stays clear and the
        // result is false.
        const fs::directory_iterator tried(path, error);
        return static_cast<bool>(error);
    }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration. A slot whose name
// ends in _data is not a test itself: it fills the table for the test of the same name, which then
// runs once per row, so the two names must be kept in step.
class Form2Test : public QObject {
    Q_OBJECT

private slots:
    void controlsSitWhereTheLayoutSays_data();
    void controlsSitWhereTheLayoutSays();
    void controlsNeitherOverlapNorLeaveTheDialog();
    void dialogIsSizableWithNoControlBox();
    void tabWalksDriveDirectoryFileOpen();
    void enteringTheFileListSelectsTheFileThatHasTheFocus_data();
    void enteringTheFileListSelectsTheFileThatHasTheFocus();
    void enterInAnEmptyFileListKeepsTheDialogOpen();
    void everyItemShowsItsFullNameAsItsTooltip();
    void theOpenCaptionFitsItsButton_data();
    void theOpenCaptionFitsItsButton();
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
    void anUnreadableDirectoryIsReportedInTheListsDecoding_data();
    void anUnreadableDirectoryIsReportedInTheListsDecoding();
    void aFailedMovePutsTheHighlightBackOnTheDirectoryShown();
    void loadRomShowsTheDialogModally();
};

void Form2Test::controlsSitWhereTheLayoutSays_data() {
    QTest::addColumn<QRect>("place");
    // The row names double as object names, by which the test finds the control. The numbers are
    // left, top, width and height in layout units: Dir1 ends at 120 + 1890 = 2010, above Drive1 at
    // 2040, and Drive1 and File1 both end at 2355.
    QTest::newRow("Dir1") << pixels(120, 120, 1935, 1890);
    QTest::newRow("Drive1") << pixels(120, 2040, 1935, 315);
    QTest::newRow("File1") << pixels(2160, 120, 1815, 2235);
    QTest::newRow("Command1") << pixels(1560, 2400, 1035, 435);
}

void Form2Test::controlsSitWhereTheLayoutSays() {
    QFETCH(const QRect, place);
    const Dialog dialog;
    // The four controls have different classes, so the lookup asks for their common base QWidget.
    const QWidget &widget = dialog.child<QWidget>(QTest::currentDataTag());
    QCOMPARE(widget.geometry(), place);
    // Geometry is relative to the parent, so the places hold only if the control sits directly on
    // the form.
    QCOMPARE(widget.parentWidget(), &dialog.form);
}

void Form2Test::controlsNeitherOverlapNorLeaveTheDialog() {
    const Dialog dialog;
    // Comparing with an empty set, rather than checking for emptiness, lets a failure show more
    // than a bare false.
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
    // The default button is what Enter triggers from another control, which the rows that press
    // Enter in the drive list depend on.
    QVERIFY(dialog.child<QPushButton>("Command1").isDefault());
    const Qt::WindowFlags flags = dialog.form.windowFlags();
    // With this hint Qt uses the title bar hints as given instead of adding its defaults, so the
    // absent hints below really mean absent buttons.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // value(0) yields an invalid size when the icon is missing, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(dialog.form.windowIcon().availableSizes().value(0), QSize(32, 32));

    // A window of fixed size has equal minimum and maximum sizes. The geometry is copied before
    // the resize to show that the controls keep their place and do not stretch with the window.
    QVERIFY(dialog.form.minimumSize() != dialog.form.maximumSize());
    const QRect files = dialog.files().geometry();
    dialog.form.resize(500, 400);
    QCOMPARE(dialog.files().geometry(), files);
}

void Form2Test::tabWalksDriveDirectoryFileOpen() {
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    // The focus starts on the drive list, so the walk names the stops after it. The fourth Tab
    // comes back to Drive1, which shows that there is no fifth stop.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Drive1"));
    QCOMPARE(widgets::testing::tabWalk(4),
             QStringList({QStringLiteral("Dir1"), QStringLiteral("File1"),
                          QStringLiteral("Command1"), QStringLiteral("Drive1")}));
}

// Each row holds a way into the file list and the file it must choose. Entering by keyboard has to
// select row 0, A.SFC; the rows that expect b.smc move on to row 1.
void Form2Test::enteringTheFileListSelectsTheFileThatHasTheFocus_data() {
    using Enter = std::function<void(Dialog &)>;
    QTest::addColumn<Enter>("enter");
    QTest::addColumn<QString>("chosen");
    // From the drive list, where the focus starts.
    QTest::newRow("Tab, then Enter") << Enter([](Dialog &) {
        QCOMPARE(widgets::testing::tabWalk(2).last(), QStringLiteral("File1"));
        press(QApplication::focusWidget(), Qt::Key_Return);
    }) << QStringLiteral("A.SFC");
    // Backwards from Drive1 the focus wraps to Command1 and then reaches File1, hence two steps.
    // This row also uses Key_Enter, the keypad's key, where others use Key_Return.
    QTest::newRow("Shift+Tab, then Enter") << Enter([](Dialog &) {
        for (int i = 0; i < 2; ++i)
            press(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("File1"));
        press(QApplication::focusWidget(), Qt::Key_Enter);
    }) << QStringLiteral("A.SFC");
    QTest::newRow("Tab through the list and on to Open, then Enter") << Enter([](Dialog &) {
        QCOMPARE(widgets::testing::tabWalk(3).last(), QStringLiteral("Command1"));
        press(QApplication::focusWidget(), Qt::Key_Return);
    }) << QStringLiteral("A.SFC");
    // Down leads to b.smc only if entering the list had already made A.SFC current, as the key
    // moves from row 0 to row 1.
    QTest::newRow("the Down key in the list, then Enter") << Enter([](Dialog &dialog) {
        QCOMPARE(widgets::testing::tabWalk(2).last(), QStringLiteral("File1"));
        press(&dialog.files(), Qt::Key_Down);
        press(&dialog.files(), Qt::Key_Return);
    }) << QStringLiteral("b.smc");
    // A click brings both the focus and a selection. The file clicked must win over the first
    // file, which entering by keyboard would select.
    QTest::newRow("a click on a file, then Enter") << Enter([](Dialog &dialog) {
        QListView &files = dialog.files();
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {},
                          files.visualRect(dialog.file(1)).center());
        QCOMPARE(QApplication::focusWidget(), &files);
        press(&files, Qt::Key_Return);
    }) << QStringLiteral("b.smc");
}

void Form2Test::enteringTheFileListSelectsTheFileThatHasTheFocus() {
    using Enter = std::function<void(Dialog &)>;
    QFETCH(const Enter, enter);
    QFETCH(const QString, chosen);
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    QCOMPARE(QApplication::focusWidget(), &dialog.drives());
    enter(dialog);
    // A failed check inside the row's function returns from that function only, so the test has to
    // stop here by itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dialog.form.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.form.isVisible());
    QCOMPARE(dialog.control.RomPath(), (dialog.folders.roms / chosen.toStdString()).string());
    QVERIFY(dialog.reports.messages.isEmpty());
}

void Form2Test::enterInAnEmptyFileListKeepsTheDialogOpen() {
    const Folders folders;
    romtext::ASCIIControl control;
    control.setRomPath("/earlier.smc");
    Reports reports;
    // Dialog starts in roms, so this test builds the form itself, over the empty folder and with a
    // single drive.
    Form2 form(control, {{"/"}, folders.empty.string()}, reports.sink());
    QVERIFY(showActive(form));
    auto &files = *form.findChild<QListView *>(QStringLiteral("File1"));
    QCOMPARE(files.model()->rowCount(), 0);

    QCOMPARE(widgets::testing::tabWalk(2).last(), QStringLiteral("File1"));
    // Enter in the list and a click on Open are two ways to accept, so each is followed by its own
    // checks. Having nothing to choose is no error, so no message is expected either.
    press(&files, Qt::Key_Return);
    QVERIFY(form.isVisible());
    QCOMPARE(control.RomPath(), std::string("/earlier.smc"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(form.isVisible());
    QCOMPARE(control.RomPath(), std::string("/earlier.smc"));
    QVERIFY(reports.messages.isEmpty());
}

void Form2Test::everyItemShowsItsFullNameAsItsTooltip() {
    const std::string longName = "The Legend of a Very Long Game Title (Europe) (En,Fr,De) (Rev 1)";
    Dialog dialog;
    std::ofstream(dialog.folders.roms / (longName + ".smc")) << "x";
    std::filesystem::create_directory(dialog.folders.roms / longName);
    // The file and the folder were created after the dialog had read roms, so moving to the folder
    // already shown must read it again for them to appear.
    QVERIFY(dialog.form.moveTo(dialog.folders.roms.string()));
    QVERIFY(showActive(dialog.form));

    const QListView &files = dialog.files();
    const QString longFile = QString::fromStdString(longName + ".smc");
    // Makes sure that the name really does not fit the list; otherwise the test would not cover a
    // name that is cut off. The viewport is measured after the dialog is shown.
    QVERIFY(files.fontMetrics().horizontalAdvance(longFile) > files.viewport()->width());
    QStringList fileTips;
    for (int row = 0; row < files.model()->rowCount(); ++row) {
        const QModelIndex item = dialog.file(row);
        QCOMPARE(item.data(Qt::ToolTipRole).toString(), item.data().toString());
        fileTips << item.data(Qt::ToolTipRole).toString();
    }
    QVERIFY2(fileTips.contains(longFile), qPrintable(fileTips.join(QLatin1Char('|'))));

    QStringList directoryTips;
    for (QTreeWidgetItemIterator it(&dialog.directories()); *it != nullptr; ++it) {
        QCOMPARE((*it)->data(0, Qt::ToolTipRole).toString(), (*it)->text(0));
        directoryTips << (*it)->data(0, Qt::ToolTipRole).toString();
    }
    QCOMPARE(directoryTips.first(), QStringLiteral("/"));
    QVERIFY2(directoryTips.contains(QString::fromStdString(longName)),
             qPrintable(directoryTips.join(QLatin1Char('|'))));
}

void Form2Test::theOpenCaptionFitsItsButton_data() {
    QTest::addColumn<double>("points");
    for (const double points : {9.0, 9.75, 10.0, 11.0, 12.0})
        QTest::addRow("%.2f pt", points) << points;
}

void Form2Test::theOpenCaptionFitsItsButton() {
    QFETCH(const double, points);
    // Must come before the dialog, whose widgets take up the default font, and must live until the
    // end of the test.
    const DefaultFaceAt face(points);
    const Dialog dialog;
    auto &open = dialog.child<QPushButton>("Command1");
    QCOMPARE(open.text(), QStringLiteral("Open"));
    QCOMPARE(open.geometry(), pixels(1560, 2400, 1035, 435));
    // The caption keeps the default face: it has room enough at every one of these sizes.
    QCOMPARE(open.font().pointSizeF(), points);

    // The room the style draws the caption in, within the bevel, and the caption with the
    // style's margin on each side.
    QStyleOptionButton option;
    option.initFrom(&open);
    option.text = open.text();
    // initFrom copies the widget's general state but neither the caption nor the button features.
    // Being the default button can cost room in some styles, so the flag belongs in the
    // measurement.
    option.features |= QStyleOptionButton::DefaultButton;
    const QRect room = open.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &open);
    const int margin = open.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &open);
    const QSize caption = open.fontMetrics().size(Qt::TextShowMnemonic, open.text());
    // The margin counts twice in the width and not in the height. A caption 30 pixels wide with a
    // margin of 4, for instance, needs a room of at least 38.
    QVERIFY2(caption.width() + 2 * margin <= room.width() && caption.height() <= room.height(),
             qPrintable(QStringLiteral("the caption needs %1 x %2 pixels and has %3 x %4")
                            .arg(caption.width() + 2 * margin)
                            .arg(caption.height())
                            .arg(room.width())
                            .arg(room.height())));
}

void Form2Test::listsStartAtTheStartFolderShowingOnlyVisibleRomImages() {
    const Dialog dialog;
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("A.SFC"), QStringLiteral("b.smc")}));

    QStringList expected{QStringLiteral("/")};
    QString indent;
    // relative_path leaves out the root, which is already in the list. For a start folder
    // /tmp/x/roms the entries are the root, tmp with one space, x with two, roms with three and
    // sub with four. Siblings such as other and empty are not expected.
    for (const auto &part : dialog.folders.roms.relative_path()) {
        indent += QLatin1Char(' ');
        expected << indent + QString::fromStdString(part.string());
    }
    expected << indent + QStringLiteral(" sub");
    QCOMPARE(dialog.directoryNames(), expected);
    QCOMPARE(dialog.drives().currentText(), QStringLiteral("/"));
    QVERIFY(dialog.reports.messages.isEmpty());
}

// Every row chooses b.smc, the second file, so a dialog that merely took the first one would fail.
void Form2Test::choosingAFileSetsRomPathAndCloses_data() {
    using Choose = std::function<void(Dialog &)>;
    QTest::addColumn<Choose>("choose");
    QTest::newRow("double-click") << Choose([](Dialog &dialog) {
        QListView &files = dialog.files();
        Dialog::doubleClick(files, files.visualRect(dialog.file(1)));
    });
    QTest::newRow("Open") << Choose([](Dialog &dialog) {
        dialog.selectFile(QStringLiteral("b.smc"));
        QTest::mouseClick(&dialog.child<QPushButton>("Command1"), Qt::LeftButton);
    });
    QTest::newRow("Enter in the file list") << Choose([](Dialog &dialog) {
        dialog.selectFile(QStringLiteral("b.smc"));
        // The selection is made before the list gets the focus, so this also checks that entering
        // the list keeps an existing selection instead of going to the first file.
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
        // The point lies 4 pixels right of and 8 above the viewport's bottom left corner. In a
        // viewport 140 pixels high the bottom is y = 139, so the click lands at (4, 131), below
        // the two short rows.
        QListView &files = dialog.files();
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
    // Moving the focus back leaves the file list with a current item but no selection, so
    // accepting must go by the selection and not by the current item.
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
    // A file is selected first, so the test would notice if selecting alone, without accepting,
    // changed RomPath.
    dialog.selectFile(QStringLiteral("b.smc"));
    close(dialog);
    QVERIFY(!dialog.form.isVisible());
    // Rejected is also the result of a dialog that was never finished, so the visibility check
    // above is what proves that it closed.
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
    // The item is looked up again after the move rather than kept from before it. roms is still in
    // the tree as the parent of sub.
    directories.setCurrentItem(&dialog.directory(QStringLiteral("roms")));
    press(&directories, Qt::Key_Return);
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    QVERIFY(dialog.form.isVisible());

    dialog.selectFile(QStringLiteral("A.SFC"));
    QTest::mouseClick(&dialog.child<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(dialog.control.RomPath(), (dialog.folders.roms / "A.SFC").string());
    // Compared only at the end, so it covers both moves and the choice of a file.
    QCOMPARE(currentDirectory(), processDirectory);
}

void Form2Test::aDriveChangeMovesBothLists() {
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    // Down on a closed combo box goes straight to the next entry, here from the root to the second
    // drive.
    press(&dialog.drives(), Qt::Key_Down);
    QCOMPARE(dialog.drives().currentText(), QString::fromStdString(dialog.folders.other.string()));
    QCOMPARE(dialog.form.folder(), dialog.folders.other.string());
    // other has no subfolder, so it is the last entry of the tree; trimmed removes the indentation
    // that directoryNames adds.
    QCOMPARE(dialog.directoryNames().last().trimmed(), QStringLiteral("other"));
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("x.sfc")}));
    QVERIFY(dialog.reports.messages.isEmpty());
}

void Form2Test::anUnreadableDriveIsReportedAndTheListsStay() {
    const ScratchDir elsewhere;
    // The directory is never created, so the second drive has a name in the list but nothing
    // behind it.
    const std::string gone = (elsewhere.path() / "unplugged").string();
    Dialog dialog(gone);
    QVERIFY(showActive(dialog.form));
    const QStringList directoriesBefore = dialog.directoryNames();
    press(&dialog.drives(), Qt::Key_Down);

    QCOMPARE(dialog.reports.messages.size(), 1);
    QVERIFY2(dialog.reports.messages.front().contains(QString::fromStdString(gone)),
             qPrintable(dialog.reports.messages.front()));
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    // The key has already moved the combo box to the missing drive, so the dialog must set it
    // back, and the single message above shows that doing so reports nothing more.
    QCOMPARE(dialog.drives().currentText(), QStringLiteral("/"));
    QCOMPARE(dialog.directoryNames(), directoriesBefore);
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("A.SFC"), QStringLiteral("b.smc")}));
}

void Form2Test::anUnreadableDirectoryIsReportedInTheListsDecoding_data() {
    QTest::addColumn<Unreadable>("kind");
    QTest::newRow("removed") << Unreadable::Removed;
    QTest::newRow("replaced by a file") << Unreadable::ReplacedByAFile;
    QTest::newRow("without permission") << Unreadable::WithoutPermission;
}

void Form2Test::anUnreadableDirectoryIsReportedInTheListsDecoding() {
    QFETCH(const Unreadable, kind);
    Dialog dialog;
    // Not valid UTF-8: the lists and the message must decode it the same way.
    const std::filesystem::path broken = dialog.folders.roms / "bad\xff\xfe name";
    std::filesystem::create_directory(broken);
    // The directory was added after the dialog had read the folder, so it takes a new read to list
    // it. It is made unreadable only after that, since the failure has to occur on entering it.
    QVERIFY(dialog.form.moveTo(dialog.folders.roms.string()));
    QVERIFY(showActive(dialog.form));
    const QString shown = QFile::decodeName("bad\xff\xfe name");
    // The directory list shows the name as the file system's names are decoded.
    QVERIFY2(
        !dialog.directories().findItems(shown, Qt::MatchExactly | Qt::MatchRecursive).isEmpty(),
        qPrintable(dialog.directoryNames().join(QLatin1Char('|'))));

    const bool unreadable = makeUnreadable(broken, kind);
    if (!unreadable) {
        std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
        QSKIP("permission bits stop nothing for this user (root)");
    }
    QTreeWidget &directories = dialog.directories();
    directories.setFocus();
    directories.setCurrentItem(&dialog.directory(shown));
    press(&directories, Qt::Key_Return);
    // Restored before the checks, because a failed check returns at once and would leave the
    // directory without permissions in the scratch folder.
    if (kind == Unreadable::WithoutPermission)
        std::filesystem::permissions(broken, std::filesystem::perms::owner_all);

    QCOMPARE(dialog.reports.messages.size(), 1);
    const QString message = dialog.reports.messages.front();
    // Only the text up to the colon and the space after it is fixed. The reason that follows
    // depends on the kind of failure, so its wording is not compared.
    const QString expectedStart =
        QStringLiteral("Cannot read the directory %1: ").arg(decoded(broken));
    QVERIFY2(message.startsWith(expectedStart), qPrintable(message));
    QVERIFY2(message.contains(shown), qPrintable(message));
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("A.SFC"), QStringLiteral("b.smc")}));
    QCOMPARE(directories.currentItem(), &dialog.directory(QStringLiteral("roms")));
}

void Form2Test::aFailedMovePutsTheHighlightBackOnTheDirectoryShown() {
    Dialog dialog;
    QVERIFY(showActive(dialog.form));
    QTreeWidget &directories = dialog.directories();
    // roms and sub are held by reference across the failed move, so the test also relies on the
    // tree keeping its items when a move fails.
    QTreeWidgetItem &roms = dialog.directory(QStringLiteral("roms"));
    QCOMPARE(directories.currentItem(), &roms);
    std::filesystem::remove_all(dialog.folders.roms / "sub");

    const QTreeWidgetItem &sub = dialog.directory(QStringLiteral("sub"));
    Dialog::doubleClick(directories, directories.visualItemRect(&sub));
    QCOMPARE(dialog.reports.messages.size(), 1);
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
    QCOMPARE(dialog.fileNames(), QStringList({QStringLiteral("A.SFC"), QStringLiteral("b.smc")}));
    QCOMPARE(directories.currentItem(), &roms);
    // The current item and the selected item are separate states in Qt, so putting back one does
    // not prove the other.
    QVERIFY(roms.isSelected());
    QVERIFY(!sub.isSelected());

    // Enter on the highlight now stays where the lists are, and reports nothing more.
    directories.setFocus();
    press(&directories, Qt::Key_Return);
    QCOMPARE(dialog.reports.messages.size(), 1);
    QCOMPARE(dialog.form.folder(), dialog.folders.roms.string());
}

void Form2Test::loadRomShowsTheDialogModally() {
    const romtext::testing::SyntheticRom rom;
    rom.putField(0, "Chosen");
    const std::string processDirectory = currentDirectory();
    // No start folder is given to Form1, so the dialog must start in the process's directory for
    // its first file to be this ROM.
    std::filesystem::current_path(rom.dir());

    romtext::ASCIIControl control;
    Reports reports;
    windows::Form1 form(control, {}, reports.sink());
    QString dialogTitle;
    // OOpen_Click does not return while the modal dialog is open, so the steps that operate the
    // dialog have to be scheduled beforehand and run from inside its event loop.
    const Soon choose([&] {
        auto *dialog = qobject_cast<Form2 *>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        dialogTitle = dialog->windowTitle();
        auto *files = dialog->findChild<QListView *>(QStringLiteral("File1"));
        files->setCurrentIndex(files->model()->index(0, 0));
        dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    form.OOpen_Click();
    // Put back before the checks, as a failed one returns at once and would leave later tests in
    // the wrong directory.
    std::filesystem::current_path(processDirectory);

    QCOMPARE(dialogTitle, QStringLiteral("Open ROM"));
    QCOMPARE(control.RomPath(), rom.path());
    // The name written to field 0 proves that the chosen ROM was loaded and not just recorded. The
    // box shows it filled up with underscores: 6 letters and 8 underscores make 14 characters.
    QCOMPARE(form.box(1)->text(), QStringLiteral("Chosen________"));
    QVERIFY(reports.messages.isEmpty());
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(Form2Test)
#include "form2_test.moc"

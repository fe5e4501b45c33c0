/*
 * Drives the main window as a user does, by keys, clicks, menu actions and pastes, over a
 * synthetic ROM file, then compares the boxes, the reported messages and the bytes on disk with
 * what the field and box tables call for. The layout tests build a bare window that is never given
 * an image; the others go through Editor, which ties one file, one control and one window together
 * and stands in for the file dialog. Those tests mostly follow one path: fill the file, load it,
 * edit boxes, write, then read the file back. Expected bytes that a test compares as unchanged are
 * captured just before the step under test.
 */
#include "widgets/tests/layout_checks.h"
#include "widgets/tests/window_test_support.h"

#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"

#include "romtext/box_table.h"
#include "romtext/code_table.h"
#include "romtext/field_table.h"

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <array>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

using romtext::FieldCount;
using romtext::FieldTable;
using romtext::testing::encoded;
using romtext::testing::SyntheticRom;
using widgets::testing::endsTheProgram;
using widgets::testing::pixels;
using widgets::testing::press;
using widgets::testing::Reports;
using widgets::testing::showActive;
using widgets::testing::Soon;
using widgets::testing::type;
using windows::Form1;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Text that fills every byte of a row, different for each row, all in the code table.
std::string fullText(std::size_t row) {
    std::string text;
    for (int i = 0; i < FieldTable.at(row).byteCount(); ++i) {
        // Row 2 starts at table entry 14 and moves on one entry a byte. The modulo wraps to entry
        // 0 after the last one, so a long field stays inside the table.
        const auto at = (row * 7 + static_cast<std::size_t>(i)) % romtext::CodeTableSize;
        text += romtext::CodeTable.at(at).character;
    }
    return text;
}

// What a row's box shows after loading fullText: its first characters, up to the box's limit.
QString shownText(std::size_t row) {
    // The limit counts characters, and fullText has one character a byte. Row 23, with 40 bytes
    // and a limit of 27, gives the first 27; a limit longer than the text gives the whole text.
    const auto limit = static_cast<std::size_t>(romtext::BoxTable.at(row).limit);
    return QString::fromStdString(fullText(row).substr(0, limit));
}

// The file's bytes at the 1-based positions first to last.
Bytes bytesAt(const SyntheticRom &rom, std::int32_t first, std::int32_t last) {
    // Both iterators must come from one container, hence the local. Positions 5 to 7 become the
    // range from index 4 up to, but not including, index 7: three bytes. Equal first and last give
    // one byte.
    const Bytes all = rom.bytes();
    return {all.begin() + first - 1, all.begin() + last};
}

// File access that fails the write at one offset, as a full disk or a failing medium would, and
// keeps the offset of every write.
class FailingFiles final : public romtext::testing::ForwardingFileAccess {
public:
    // A zero-based file offset, unlike the 1-based positions of FieldTable, so a test subtracts 1.
    // No write starts at -1, so nothing fails until a test sets this.
    off_t failWriteAt = -1;

    // Fails just the write that starts at the chosen offset; one that starts earlier and runs
    // across it goes through to the real file.
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        if (offset == failWriteAt) {
            failWriteAt = -1; // once: putting the field back goes through
            // A failed pwrite returns -1 and leaves its reason in errno, so the code under test
            // sees what a real I/O error looks like.
            errno = EIO;
            return -1;
        }
        return ForwardingFileAccess::pwrite(fd, buffer, count, offset);
    }
};

// A main window over a synthetic ROM whose every row holds fullText. Its chooser picks
// `choice`, or stands for the user closing the dialog when that is empty.
struct Editor {
    explicit Editor(romtext::FileAccess &files = romtext::SystemFileAccess())
        : control(files) {
        // Some fields share bytes, and the rows go in ascending order, so the later row's text
        // ends up in a shared byte. Tests that look at shared bytes count on this.
        for (std::size_t row = 0; row < FieldCount; ++row)
            rom.putField(row, fullText(row));
        choice = rom.path();
    }

    // The number must be 1 to 35: outside that range Form1::box gives a null pointer, which this
    // would dereference.
    [[nodiscard]] QLineEdit &box(int number) const { return *form.box(number); }

    // The member order matters. The form is built from the control, the reports and the answers,
    // so they must be declared before it; members are destroyed in reverse, so the form also goes
    // first.
    SyntheticRom rom;
    romtext::ASCIIControl control;
    Reports reports;
    widgets::testing::Answers answers;
    std::string choice;
    // Counts the times the chooser ran, those where the user closed the dialog included.
    int asked = 0;
    // The chooser captures this and reads choice when it runs, not when it is built. A test can
    // therefore change choice between loads, and an Editor must stay at the address where it was
    // built.
    Form1 form{control,
               [this] {
                   ++asked;
                   if (choice.empty())
                       return false;
                   // The chooser hands over the path through the control, and its return value
                   // says only whether there is one. The path must be set before true is returned.
                   control.setRomPath(choice);
                   return true;
               },
               reports.sink(), answers.sink()};
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data first, to supply
// the rows for its namesake. Each test builds its own window and files, so none depends on what an
// earlier one left in them.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void controlsSitWhereTheLayoutSays_data();
    void controlsSitWhereTheLayoutSays();
    void controlsOverlapOnlyWhereTheLayoutDoes();
    void everyControlLiesInsideItsFrame();
    void boxesShowTheirWholeLimitUnlessTheLayoutIsNarrower();
    void windowIsFixedWithMinimizeAndNoMaximize();
    void tabWalksTheBoxesInOrderFromApplyToExit();
    void theButtonEnterPressesIsDrawnAsTheDefault();
    void functionKeysAndAltFReachTheMenu();
    void closingTheWindowEndsTheProgramWhileAnotherWindowIsOpen();
    void loadFillsTheBoxesInRowOrderCutAtTheirLimits();
    void enterInABoxWritesTheEditedField();
    void saveAndApplyWriteTheSameBytes();
    void loadThenSaveWithoutEditsLeavesTheFileIdentical();
    void anEditedFieldStopsBeforeTheByteTheNextFieldOwns();
    void aNeighbourShowingASharedByteShowsItsNewValue();
    void aFailedLoadChangesNoBoxAndKeepsTheOpenImage();
    void closingTheDialogChangesNothing();
    void writingWithNoImageOpenSaysSo();
    void aFileThatCannotTakeTheWriteIsReportedUntouched_data();
    void aFileThatCannotTakeTheWriteIsReportedUntouched();
    void aWriteFailingPartWayPutsEveryFieldBackAndWritesThemAllLater();
    void boxesRefuseCharactersTheCodeTableCannotStore();
    void messagesAreTitledVarnook();
};

void Form1Test::controlsSitWhereTheLayoutSays_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("caption");

    struct Row {
        const char *name;
        const char *parent;
        int left, top, width, height;
        int maxLength; // 0 for a control that is not a box
        const char *caption;
    };
    // Places are in twips, 15 to a pixel, and relative to the parent: Text1 at 120, 120 with size
    // 1575 by 375 stands at pixel 8, 8 and is 105 by 25. An empty parent means the central widget.
    // Text14 at top 240 is measured from Frame1's own top, not the window's.
    const auto rows = std::to_array<Row>({
        {"Text1", "", 120, 120, 1575, 375, 14, ""},
        {"Text6", "", 2040, 120, 735, 405, 8, ""},
        {"Text7", "", 2880, 120, 735, 375, 4, ""},
        {"Text8", "", 3720, 120, 735, 375, 6, ""},
        {"Text9", "", 4680, 120, 735, 375, 6, ""},
        {"Text13", "", 6120, 120, 495, 375, 3, ""},
        {"Text12", "", 6720, 120, 495, 375, 2, ""},
        {"Text2", "", 120, 480, 1095, 375, 11, ""},
        {"Text10", "", 2880, 600, 1575, 375, 14, ""},
        {"Text11", "", 4680, 600, 2535, 375, 32, ""},
        {"Frame1", "", 0, 960, 7935, 2775, 0, "Setup"},
        {"Frame2", "", 0, 3840, 7935, 3015, 0, "Configuration"},
        {"Text31", "", 240, 6960, 1575, 375, 14, ""},
        {"Text32", "", 2040, 6960, 1815, 375, 14, ""},
        {"Text33", "", 240, 7440, 1335, 375, 13, ""},
        {"Text34", "", 2040, 7440, 735, 375, 3, ""},
        {"Text35", "", 3000, 7440, 855, 375, 4, ""},
        {"Command1", "", 5040, 7080, 1455, 615, 0, "Apply Changes"},
        {"Command2", "", 6600, 7080, 1335, 615, 0, "E&xit"},
        {"Text14", "Frame1", 240, 240, 1935, 375, 25, ""},
        {"Text15", "Frame1", 2400, 240, 2295, 375, 28, ""},
        {"Text18", "Frame1", 4920, 240, 2895, 375, 37, ""},
        {"Text3", "Frame1", 240, 720, 735, 375, 6, ""},
        {"Text16", "Frame1", 2400, 720, 975, 375, 6, ""},
        {"Text19", "Frame1", 4920, 720, 975, 375, 12, ""},
        {"Text4", "Frame1", 240, 1080, 735, 375, 6, ""},
        {"Text17", "Frame1", 2400, 1080, 975, 375, 6, ""},
        {"Text20", "Frame1", 4920, 1080, 975, 375, 11, ""},
        {"Text5", "Frame1", 240, 1440, 735, 375, 6, ""},
        {"Text21", "Frame1", 4920, 1440, 1335, 375, 17, ""},
        {"Text22", "Frame1", 4920, 1800, 1215, 375, 13, ""},
        {"Text23", "Frame1", 4920, 2160, 1215, 375, 13, ""},
        {"Text24", "Frame2", 240, 240, 6855, 375, 27, ""},
        {"Text25", "Frame2", 240, 600, 6855, 375, 27, ""},
        {"Text26", "Frame2", 240, 960, 6855, 375, 27, ""},
        {"Text27", "Frame2", 240, 1320, 6855, 375, 27, ""},
        {"Text28", "Frame2", 240, 1680, 6855, 375, 27, ""},
        {"Text29", "Frame2", 240, 2040, 6855, 375, 27, ""},
        {"Text30", "Frame2", 240, 2400, 6855, 375, 28, ""},
    });
    for (const Row &row : rows) {
        // The control's name serves as the row's tag, and the test reads it back from there to
        // find the widget, so it must match the object name exactly.
        QTest::newRow(row.name) << QString::fromLatin1(row.parent)
                                << pixels(row.left, row.top, row.width, row.height) << row.maxLength
                                << QString::fromLatin1(row.caption);
    }
}

void Form1Test::controlsSitWhereTheLayoutSays() {
    QFETCH(const QString, parent);
    QFETCH(const QRect, place);
    QFETCH(const int, maxLength);
    QFETCH(const QString, caption);

    romtext::ASCIIControl control;
    // The chooser always declines and the report sink drops its text, as this test neither loads
    // nor writes.
    const Form1 form(
        control, [] { return false; }, [](const QString &) {});
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), place);
    // Geometry is relative to the parent, so a right place in the wrong container would still look
    // right to the comparison above. The parent has to be checked as well.
    if (parent.isEmpty())
        QCOMPARE(widget->parentWidget(), form.centralWidget());
    else
        QCOMPARE(widget->parentWidget()->objectName(), parent);

    // The widget's own type decides what is compared: a box has its length limit checked, a frame
    // its title, a button its text.
    if (const auto *box = qobject_cast<const QLineEdit *>(widget)) {
        QCOMPARE(box->maxLength(), maxLength);
        QVERIFY(box->text().isEmpty());
        // Skips the four letters of "Text", so "Text31" gives 31.
        const int number = name.mid(4).toInt();
        QCOMPARE(form.box(number), box);
        QVERIFY2(box->accessibleName().startsWith(QStringLiteral("Field %1, in the ").arg(number)),
                 qPrintable(box->accessibleName()));
        // Box numbers start at 1 and table rows at 0: box 24 is described by row 23.
        const auto row = static_cast<std::size_t>(number - 1);
        QCOMPARE(box->toolTip(), QStringLiteral("Box %1: at most %2 characters, position %3")
                                     .arg(number)
                                     .arg(maxLength)
                                     .arg(FieldTable.at(row).firstPosition));
    } else if (const auto *frame = qobject_cast<const QGroupBox *>(widget)) {
        QCOMPARE(frame->title(), caption);
    } else {
        QCOMPARE(qobject_cast<const QPushButton *>(widget)->text(), caption);
    }
}

void Form1Test::controlsOverlapOnlyWhereTheLayoutDoes() {
    romtext::ASCIIControl control;
    const Form1 form(
        control, [] { return false; }, [](const QString &) {});
    using widgets::testing::pairOf;
    // Text1 (120 + 375 twips) reaches a pixel into Text2 (at 480), and Text10 and Text11 (600 +
    // 375) into Frame1 (at 960).
    QSet overlaps{pairOf(QStringLiteral("Text1"), QStringLiteral("Text2")),
                  pairOf(QStringLiteral("Frame1"), QStringLiteral("Text10")),
                  pairOf(QStringLiteral("Frame1"), QStringLiteral("Text11"))};
    // The boxes of a column stand 360 twips apart and are 375 tall, so each reaches a pixel
    // into the one below it.
    for (const auto &[upper, lower] : std::to_array<std::pair<int, int>>({{3, 4},
                                                                          {4, 5},
                                                                          {16, 17},
                                                                          {19, 20},
                                                                          {20, 21},
                                                                          {21, 22},
                                                                          {22, 23},
                                                                          {24, 25},
                                                                          {25, 26},
                                                                          {26, 27},
                                                                          {27, 28},
                                                                          {28, 29},
                                                                          {29, 30}}))
        overlaps.insert(
            pairOf(QStringLiteral("Text%1").arg(upper), QStringLiteral("Text%1").arg(lower)));
    // The sets must be equal, so an overlap that disappears fails the test just as a new one does.
    // A box lying inside its own frame is not expected in the set.
    QCOMPARE(widgets::testing::overlappingControls(form), overlaps);
}

void Form1Test::everyControlLiesInsideItsFrame() {
    romtext::ASCIIControl control;
    Form1 form(
        control, [] { return false; }, [](const QString &) {});
    QVERIFY(showActive(form));
    // Comparing with an empty list, rather than checking a flag, makes a failure print the names
    // of the controls that stick out.
    QCOMPARE(widgets::testing::controlsOutsideTheirParent(form), QStringList());
}

void Form1Test::boxesShowTheirWholeLimitUnlessTheLayoutIsNarrower() {
    romtext::ASCIIControl control;
    Form1 form(
        control, [] { return false; }, [](const QString &) {});
    QVERIFY(showActive(form));
    // Filled in row order and compared as a list, so the expected names must stand in that order
    // too. Text11 shows why a box lands here: 2535 twips are 169 pixels, about 5.3 for each of its
    // 32 characters.
    QStringList narrower;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const QLineEdit &box = *form.box(romtext::BoxNumber(row));
        if (widgets::testing::charactersShown(box) < box.maxLength())
            narrower << box.objectName();
    }
    // The layout gives these boxes about 5 pixels a character, where the default face needs 6:
    // they scroll a text that fills them. A box that falls short of its limit by a mistyped
    // width shows here too.
    QCOMPARE(narrower, QStringList({QStringLiteral("Text6"), QStringLiteral("Text11"),
                                    QStringLiteral("Text14"), QStringLiteral("Text15"),
                                    QStringLiteral("Text18"), QStringLiteral("Text19"),
                                    QStringLiteral("Text20"), QStringLiteral("Text21"),
                                    QStringLiteral("Text22"), QStringLiteral("Text23")}));
}

void Form1Test::windowIsFixedWithMinimizeAndNoMaximize() {
    romtext::ASCIIControl control;
    Form1 form(
        control, [] { return false; }, [](const QString &) {});
    QVERIFY(showActive(form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Varnook"));
    // The layout's size is that of the area below the menu bar, so the central widget is measured
    // and not the window, which is taller by the menu.
    QCOMPARE(form.centralWidget()->size(), widgets::toPixels(8010, 7920));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!form.windowIcon().isNull());
    // value(0) gives an invalid size when the icon has no sizes at all, so that case fails the
    // comparison instead of reading past the list.
    QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
    // The numbers just outside 1 to 35 must give null, not a neighbouring box.
    QCOMPARE(form.box(0), nullptr);
    QCOMPARE(form.box(36), nullptr);

    const QMenu *file = form.findChild<QMenu *>(QStringLiteral("FFile"));
    QVERIFY(file != nullptr);
    QCOMPARE(file->title(), QStringLiteral("&File"));
    QStringList items;
    // Each entry becomes its text, a bar and its shortcut. An entry without a shortcut ends in the
    // bar, and a separator reads "-|", so the one list checks order, captions and keys together.
    for (const QAction *action : file->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text()) + QLatin1Char('|') +
                     action->shortcut().toString();
    QCOMPARE(items, QStringList({QStringLiteral("Load ROM|F2"), QStringLiteral("Save ROM|F3"),
                                 QStringLiteral("Save ROM As...|Ctrl+Shift+S"),
                                 QStringLiteral("Create Patch...|"),
                                 QStringLiteral("Image Information...|"), QStringLiteral("-|"),
                                 QStringLiteral("E&xit|")}));
}

void Form1Test::tabWalksTheBoxesInOrderFromApplyToExit() {
    romtext::ASCIIControl control;
    Form1 form(
        control, [] { return false; }, [](const QString &) {});
    QVERIFY(showActive(form));
    // The walk below starts from whatever has the focus, so the expected list holds only if Apply
    // has it first.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command1"));

    QStringList expected;
    // Box 2 comes after box 13 and not after box 1; the numbers run straight on from 14.
    for (const int number : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2})
        expected << QStringLiteral("Text%1").arg(number);
    for (int number = 14; number <= 35; ++number)
        expected << QStringLiteral("Text%1").arg(number);
    expected << QStringLiteral("Command2") << QStringLiteral("Command1");

    // The list has 37 stops: 13 boxes, then 22, then the two buttons. The last stop is Apply
    // again, which shows that the order closes into a ring.
    QCOMPARE(widgets::testing::tabWalk(static_cast<int>(expected.size())), expected);
}

void Form1Test::theButtonEnterPressesIsDrawnAsTheDefault() {
    Editor editor;
    QVERIFY(showActive(editor.form));
    auto &apply = *editor.form.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto &exit = *editor.form.findChild<QPushButton *>(QStringLiteral("Command2"));
    // Walk the whole tab order: Enter presses Exit only while Exit has the focus.
    for (int step = 0; step < 37; ++step) {
        // The check comes before the Tab, so step 0 looks at Apply, steps 1 to 35 at the boxes and
        // step 36, the last, at Exit.
        const QWidget *focus = QApplication::focusWidget();
        QCOMPARE(apply.isDefault(), focus != &exit);
        QCOMPARE(exit.isDefault(), focus == &exit);
        press(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

void Form1Test::functionKeysAndAltFReachTheMenu() {
    Editor editor;
    QVERIFY(showActive(editor.form));

    // The key goes to the window itself and not to a box, so it has to reach the menu action
    // through its shortcut.
    press(&editor.form, Qt::Key_F2);
    QCOMPARE(editor.asked, 1);
    QCOMPARE(editor.box(14).text(), shownText(13));

    editor.box(14).setText(QStringLiteral("Pressed F3"));
    press(&editor.form, Qt::Key_F3);
    const romtext::FieldSpec &fieldSpec = FieldTable[13];
    // The whole field is compared, not just the ten characters typed, so what remained of the
    // longer loaded text must have been replaced too.
    QCOMPARE(bytesAt(editor.rom, fieldSpec.firstPosition, fieldSpec.lastPosition()),
             encoded("Pressed F3", 25));

    press(&editor.form, Qt::Key_F, Qt::AltModifier);
    // The menu opens through the event loop, so the check is repeated until it shows or the time
    // runs out.
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("FFile"));
    // An open popup would take the keys of whatever runs next.
    QApplication::activePopupWidget()->close();
    QVERIFY(editor.reports.messages.isEmpty());
}

void Form1Test::closingTheWindowEndsTheProgramWhileAnotherWindowIsOpen() {
    romtext::ASCIIControl control;
    Form1 form(
        control, [] { return false; }, [](const QString &) {});
    // Qt by default ends a program when its last window closes. With this second window still
    // visible that rule cannot apply, so the end must come from closing the form.
    QWidget other;
    other.show();
    QVERIFY(showActive(form));
    // Recorded just before the close and checked afterwards: a QVERIFY inside the lambda would
    // return from the lambda only and let the test go on.
    bool otherWasOpen = false;
    QVERIFY(endsTheProgram([&] {
        otherWasOpen = other.isVisible();
        form.close();
    }));
    QVERIFY(otherWasOpen);
}

void Form1Test::loadFillsTheBoxesInRowOrderCutAtTheirLimits() {
    Editor editor;
    QList<int> order;
    for (int number = 1; number <= 35; ++number) {
        // The number is captured by value, because the loop variable has moved on by the time the
        // signal arrives. textChanged is sent only when a text really changes; the boxes start
        // empty and each row has text, so a single load gives one entry a box.
        connect(&editor.box(number), &QLineEdit::textChanged, this,
                [&order, number] { order << number; });
    }
    editor.form.OOpen_Click();

    QList<int> rowOrder;
    for (std::size_t row = 0; row < FieldCount; ++row)
        rowOrder << romtext::BoxNumber(row);
    // Equal lists show the order and also that no box was skipped or filled twice with different
    // texts.
    QCOMPARE(order, rowOrder);
    for (std::size_t row = 0; row < FieldCount; ++row)
        QCOMPARE(editor.box(romtext::BoxNumber(row)).text(), shownText(row));
    // Text24 holds 40 bytes and shows 27 characters.
    QCOMPARE(editor.box(24).text().size(), 27);
    QCOMPARE(editor.control.RomPath(), editor.rom.path());
    QVERIFY(editor.reports.messages.isEmpty());
}

void Form1Test::enterInABoxWritesTheEditedField() {
    Editor editor;
    editor.form.OOpen_Click();
    QVERIFY(showActive(editor.form));
    QLineEdit &box = editor.box(31);
    box.setFocus();
    // Without the selection the typed text would be added to the loaded one, which already fills
    // the box to its limit.
    box.selectAll();
    type(&box, "Typed");
    // Return reaches the file through Apply, the default button while a box has the focus.
    press(&box, Qt::Key_Return);

    const romtext::FieldSpec &fieldSpec = FieldTable[30];
    // The 14 bytes the row owns; the five it shares with Text32 keep Text32's text.
    QCOMPARE(bytesAt(editor.rom, fieldSpec.firstPosition, fieldSpec.firstPosition + 13),
             encoded("Typed", 14));
    // The field has 19 bytes, 14 of its own and 5 shared. Row 31 was filled after row 30, so the
    // shared ones began as the first five characters of row 31, and the write must leave them so.
    QCOMPARE(bytesAt(editor.rom, fieldSpec.firstPosition + 14, fieldSpec.lastPosition()),
             encoded(fullText(31).substr(0, 5), 5));
    QVERIFY(editor.reports.messages.isEmpty());
}

void Form1Test::saveAndApplyWriteTheSameBytes() {
    Editor applied;
    Editor saved;
    // Both files start with the same bytes and get the same edits. The cleared box 30 checks that
    // emptying a field counts as an edit as well.
    for (Editor *editor : {&applied, &saved}) {
        editor->form.OOpen_Click();
        editor->box(2).setText(QStringLiteral("Two"));
        editor->box(18).setText(QStringLiteral("A longer text in 18"));
        editor->box(30).clear();
    }
    // One goes through the button and the other through the menu action, not by calling the
    // handlers, so the signal connections are tested too.
    applied.form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    saved.form.findChild<QAction *>(QStringLiteral("SSave"))->trigger();

    QCOMPARE(saved.rom.bytes(), applied.rom.bytes());
    // Two files that were never written would also be equal, so one field is compared with the
    // text it must now hold.
    const romtext::FieldSpec &fieldSpec = FieldTable[17];
    QCOMPARE(bytesAt(saved.rom, fieldSpec.firstPosition, fieldSpec.lastPosition()),
             encoded("A longer text in 18", 37));
}

void Form1Test::loadThenSaveWithoutEditsLeavesTheFileIdentical() {
    Editor editor;
    // A byte outside the code table inside a field, and long fields whose tail the boxes cut.
    editor.rom.put(static_cast<std::size_t>(FieldTable[13].firstPosition) + 3, {0xEE, 0x80});
    // Taken after the odd bytes are put in, since those too must survive.
    const Bytes before = editor.rom.bytes();
    editor.form.OOpen_Click();
    // Writing each box's text back would do harm here: field 24 has 40 bytes but its box shows 27
    // characters, so the last 13 would be lost. Only edited fields may be written, whichever
    // command is used.
    editor.form.SSave_Click();
    editor.form.Command1_Click();
    QCOMPARE(editor.rom.bytes(), before);
    QVERIFY(editor.reports.messages.isEmpty());
}

void Form1Test::anEditedFieldStopsBeforeTheByteTheNextFieldOwns() {
    Editor editor;
    editor.form.OOpen_Click();
    const Bytes before = editor.rom.bytes();
    // Text2's twelfth byte is Text3's first.
    editor.box(2).setText(QStringLiteral("Hello world"));
    editor.form.Command1_Click();

    const romtext::FieldSpec &fieldSpec = FieldTable[1];
    Bytes expected = before;
    const Bytes text = encoded("Hello world", 11);
    // Starts from the file as it was and changes 11 bytes only. The twelfth keeps Text3's first
    // character, and the comparison of the whole file catches a write anywhere else.
    std::ranges::copy(text, expected.begin() + fieldSpec.firstPosition - 1);
    QCOMPARE(editor.rom.bytes(), expected);

    editor.box(3).clear();
    // The cleared box 3 is an unsaved edit, so loading again raises a question. Discard lets the
    // load go on and drops the edit.
    editor.answers.answer = widgets::Choice::Discard;
    editor.form.OOpen_Click();
    QCOMPARE(editor.box(2).text(), QStringLiteral("Hello world"));
    // Box 3 has its full text back, first character included, which shows that writing box 2 did
    // not touch the shared byte.
    QCOMPARE(editor.box(3).text(), shownText(2));
}

void Form1Test::aNeighbourShowingASharedByteShowsItsNewValue() {
    Editor editor;
    // Text2's field starts with a byte the code lacks, so its box shows the byte it shares with
    // Text3 as its eleventh character.
    const romtext::FieldSpec &two = FieldTable[1];
    Bytes field = encoded("BBBBBBBBBBBB", 12);
    field.front() = 0xFF;
    // The order matters: this puts 0xFF and eleven B's in the field, and the next line replaces
    // the twelfth byte with the C of "Cat". The box leaves out the 0xFF and shows ten B's and the
    // C, exactly its limit of 11.
    editor.rom.put(static_cast<std::size_t>(two.firstPosition), field);
    editor.rom.putField(2, "Cat");
    editor.form.OOpen_Click();
    QCOMPARE(editor.box(2).text(), QStringLiteral("BBBBBBBBBBC"));

    // Z goes into the shared byte, so box 2 must follow although nobody typed in it.
    editor.box(3).setText(QStringLiteral("Zed"));
    editor.form.Command1_Click();
    QCOMPARE(editor.box(2).text(), QStringLiteral("BBBBBBBBBBZ"));
    // Text2 is not edited by that: the next write leaves its bytes alone.
    const Bytes after = editor.rom.bytes();
    editor.form.Command1_Click();
    QCOMPARE(editor.rom.bytes(), after);
    // If the refreshed box 2 counted as edited, its text would be written from the field's first
    // byte and the 0xFF would be gone.
    QCOMPARE(bytesAt(editor.rom, two.firstPosition, two.firstPosition), Bytes{0xFF});
    QVERIFY(editor.reports.messages.isEmpty());
}

void Form1Test::aFailedLoadChangesNoBoxAndKeepsTheOpenImage() {
    Editor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    editor.box(5).setText(QStringLiteral("Mine"));

    // One byte short of field 31's end, so that field is the first, in row order, that the file
    // cannot hold. Its last position is 312511, hence the 312510 bytes in the message.
    const SyntheticRom shortRom(static_cast<std::size_t>(FieldTable[30].lastPosition()) - 1,
                                "short.sfc");
    editor.choice = shortRom.path();
    // Discard answers the question about box 5. Even so the edit must survive, because the load
    // that was to replace it fails.
    editor.answers.answer = widgets::Choice::Discard;
    editor.form.OOpen_Click();

    QCOMPARE(editor.control.RomPath(), editor.rom.path());
    QCOMPARE(editor.box(5).text(), QStringLiteral("Mine"));
    QCOMPARE(editor.box(1).text(), shownText(0));
    QCOMPARE(editor.reports.messages.size(), 1);
    const QString message = editor.reports.messages.front();
    QVERIFY2(message.contains(QString::fromStdString(shortRom.path())), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("The file is too short for field 31, in the bottom "
                                             "row: it has 312510 bytes")),
             qPrintable(message));
    // The message names field 31, and the focus moves to its box.
    QCOMPARE(QApplication::focusWidget(), editor.form.box(31));
}

void Form1Test::closingTheDialogChangesNothing() {
    Editor editor;
    editor.choice.clear();
    editor.form.OOpen_Click();
    QCOMPARE(editor.asked, 1);
    QVERIFY(editor.control.RomPath().empty());
    QVERIFY(editor.box(1).text().isEmpty());

    editor.choice = editor.rom.path();
    editor.form.OOpen_Click();
    editor.box(14).setText(QStringLiteral("Unsaved edit"));
    // The file now differs from the box, so a load that went ahead in spite of the closed dialog
    // would show this text instead of the edit.
    editor.rom.putField(13, "Changed on disk");
    editor.choice.clear();
    editor.form.OOpen_Click();
    QCOMPARE(editor.box(14).text(), QStringLiteral("Unsaved edit"));
    QCOMPARE(editor.control.RomPath(), editor.rom.path());
    QVERIFY(editor.reports.messages.isEmpty());
    QVERIFY(editor.answers.asked.empty()); // no choice, so no question about the edit
}

void Form1Test::writingWithNoImageOpenSaysSo() {
    Editor editor;
    editor.box(1).setText(QStringLiteral("Typed first"));
    // The file exists but was never loaded, so it must stay as it is even though the chooser could
    // supply its path.
    const Bytes before = editor.rom.bytes();
    editor.form.Command1_Click();
    editor.form.SSave_Click();
    // One message for each of the two commands: the second is not silenced because the first has
    // already reported.
    QCOMPARE(editor.reports.messages.size(), 2);
    QVERIFY(editor.reports.messages.front().startsWith(QStringLiteral("No ROM image is open")));
    QCOMPARE(editor.rom.bytes(), before);
}

void Form1Test::aFileThatCannotTakeTheWriteIsReportedUntouched_data() {
    using Breaks = std::function<void(const std::string &path)>;
    // The test fetches this column by its type, so the alias must name the same std::function in
    // both functions.
    QTest::addColumn<Breaks>("breaks");
    QTest::addColumn<QString>("what");
    // The field whose bytes the file cannot take, and its box; none for a problem of the whole
    // image, which leaves the focus where it was.
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("failing");
    QTest::newRow("removed") << Breaks(
                                    [](const std::string &path) { std::filesystem::remove(path); })
                             << QStringLiteral("cannot be opened for writing: No such file or "
                                               "directory")
                             << QString() << 0;
    // The file keeps field 32's first byte and nothing after it. Field 31 reaches into the same
    // bytes and is cut as well, but its box is not edited, so the message names field 32.
    QTest::newRow("cut short inside field 32") << Breaks([](const std::string &path) {
        std::filesystem::resize_file(path,
                                     static_cast<std::uintmax_t>(FieldTable[31].firstPosition));
    }) << QStringLiteral("too short") << QStringLiteral("field 32, in the bottom row: ")
                                               << 32;
    // The path still exists, so this is a different failure from the removed file: a directory
    // cannot be opened for writing.
    QTest::newRow("now a directory") << Breaks([](const std::string &path) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
    }) << QStringLiteral("cannot be opened for writing: Is a directory")
                                     << QString() << 0;
}

void Form1Test::aFileThatCannotTakeTheWriteIsReportedUntouched() {
    using Breaks = std::function<void(const std::string &path)>;
    QFETCH(const Breaks, breaks);
    QFETCH(const QString, what);
    QFETCH(const QString, named);
    QFETCH(const int, failing);
    Editor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    // Field 3 still fits in the shortened file and field 32 does not. Writing each field as it is
    // checked would change field 3 before the problem is found, and the byte comparison would show
    // it.
    editor.box(3).setText(QStringLiteral("Early"));
    editor.box(32).setText(QStringLiteral("Late"));
    breaks(editor.rom.path());
    // Asked after the file is broken: its bytes can be read only if a regular file is still there.
    const bool isFile = std::filesystem::is_regular_file(editor.rom.path());
    const Bytes before = isFile ? editor.rom.bytes() : Bytes();
    // Kept from before the write, since a problem of the whole image must leave the focus on this
    // same widget.
    QWidget *const focus = QApplication::focusWidget();

    editor.form.Command1_Click();
    if (isFile)
        QCOMPARE(editor.rom.bytes(), before);
    QCOMPARE(editor.reports.messages.size(), 1);
    const QString message = editor.reports.messages.front();
    QVERIFY2(message.contains(QString::fromStdString(editor.rom.path())), qPrintable(message));
    QVERIFY2(message.contains(named), qPrintable(message));
    QVERIFY2(message.contains(what), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Nothing was written")), qPrintable(message));
    // The message leads to the box it is about.
    QCOMPARE(QApplication::focusWidget(), failing != 0 ? editor.form.box(failing) : focus);
}

void Form1Test::aWriteFailingPartWayPutsEveryFieldBackAndWritesThemAllLater() {
    FailingFiles files;
    Editor editor(files);
    editor.form.OOpen_Click();
    editor.box(3).setText(QStringLiteral("Three"));
    editor.box(20).setText(QStringLiteral("Twenty"));
    const romtext::FieldSpec &three = FieldTable[2];
    const romtext::FieldSpec &twenty = FieldTable[19];
    const Bytes before = editor.rom.bytes();
    // A field at position 100 starts at offset 99. Failing field 20 lets field 3 reach the file
    // first, so there is something to put back.
    files.failWriteAt = twenty.firstPosition - 1;

    editor.form.Command1_Click();
    QCOMPARE(editor.rom.bytes(), before);
    QCOMPARE(editor.reports.messages.size(), 1);
    const QString message = editor.reports.messages.front();
    QVERIFY2(message.contains(QStringLiteral("Field 20, in the Setup frame, cannot be written")),
             qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Nothing was written.")), qPrintable(message));
    // Putting the bytes back must not mark the edits as done, or the next Apply would skip both
    // fields.
    QCOMPARE(editor.form.unwrittenCount(), 2);

    // Both are still edited, and the next Apply writes both.
    editor.form.Command1_Click();
    // The failure was used up by the first Apply, so this one goes through with the same file
    // access.
    QCOMPARE(bytesAt(editor.rom, three.firstPosition, three.lastPosition()), encoded("Three", 6));
    QCOMPARE(bytesAt(editor.rom, twenty.firstPosition, twenty.lastPosition()),
             encoded("Twenty", 11));
    // Still the one message from the failed Apply; the second reported nothing.
    QCOMPARE(editor.reports.messages.size(), 1);

    // Nothing edited since: nothing is written.
    editor.rom.putField(19, "Disk");
    editor.form.Command1_Click();
    // The file was changed behind the form's back. Had Apply written box 20 again, "Twenty" would
    // have replaced "Disk".
    QCOMPARE(bytesAt(editor.rom, twenty.firstPosition, twenty.lastPosition()), encoded("Disk", 11));
}

void Form1Test::boxesRefuseCharactersTheCodeTableCannotStore() {
    Editor editor;
    editor.form.OOpen_Click();
    QVERIFY(showActive(editor.form));
    QLineEdit &box = editor.box(24);
    box.setFocus();
    box.clear();
    type(&box, QStringLiteral("Ab#c _9?'.:!"));
    // Built by hand so that the event carries the accented letter as its text, the way a keyboard
    // with that key sends it.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
    QApplication::sendEvent(&box, &accented);
    // The #, the ! and the accented letter are gone, while the characters around them stay in
    // order: typing is refused one character at a time.
    QCOMPARE(box.text(), QStringLiteral("Abc _9?'.:"));

    box.clear();
    QApplication::clipboard()->setText(QStringLiteral("no\ttabs"));
    box.paste();
    // A paste is taken or refused as a whole: one tab keeps out the entire text and does not leave
    // "notabs" behind.
    QCOMPARE(box.text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("Pasted text"));
    box.paste();
    QCOMPARE(box.text(), QStringLiteral("Pasted text"));

    press(&box, Qt::Key_Return);
    const romtext::FieldSpec &fieldSpec = FieldTable[23];
    // The 11 pasted characters are followed by padding to the end of the 40 bytes, past the 27
    // that the box can show.
    QCOMPARE(bytesAt(editor.rom, fieldSpec.firstPosition, fieldSpec.lastPosition()),
             encoded("Pasted text", 40));
}

void Form1Test::messagesAreTitledVarnook() {
    QWidget parent;
    QString title;
    QString text;
    // Must be set up before the report is made, because the message box blocks the test until it
    // is closed.
    const Soon answer([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A failure here leaves the lambda only; title and text then stay empty and the
        // comparisons below fail too.
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        text = box->text();
        // Ends the message box's own event loop, so the report returns. The title and text have to
        // be read before this.
        box->accept();
    });
    widgets::messageBoxReport (&parent)(QStringLiteral("What failed"));
    QCOMPARE(title, QStringLiteral("Varnook"));
    QCOMPARE(text, QStringLiteral("What failed"));
}

// Supplies main with a QApplication and runs the slots. The class is declared in a source file and
// not a header, so the meta-object code generated for it is included right after.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"

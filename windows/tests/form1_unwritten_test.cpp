// What the main window does with edits that are not yet written when the user would lose them,
// and how its caption shows which image is open and whether edits are unwritten.

#include "loaded_editor.h"

#include "romtext/box_table.h"
#include "romtext/field_table.h"
#include "romtext/tests/synthetic_rom.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <filesystem>
#include <functional>

using romtext::FieldTable;
using romtext::testing::encoded;
using romtext::testing::SyntheticRom;
using widgets::Choice;
using widgets::testing::endsTheProgram;
using widgets::testing::press;
using widgets::testing::showActive;
using windows::Form1;
using windows::testing::LoadedEditor;
using Bytes = std::vector<std::uint8_t>;
using ExitPath = std::function<void(Form1 &)>;

namespace {

// FieldTable counts rows from 0 while form.box counts from 1, so box(14) holds the field at index
// 13, just as box(33) goes with FieldTable[32] further down.
constexpr std::size_t Row14 = 13;

// The bytes of a row's field in the image.
Bytes fieldBytes(const SyntheticRom &rom, std::size_t row) {
    // One local copy supplies both iterators below, so they are sure to belong to the same vector.
    const Bytes all = rom.bytes();
    const romtext::FieldSpec &field = FieldTable.at(row);
    // Positions count from 1 and lastPosition() is inclusive, so only the start is lowered by one:
    // positions 5 to 8 become offsets 4 up to but not including 8, four bytes. The image must
    // reach lastPosition(), as the iterators are not checked; a row outside the table throws from
    // at().
    return {all.begin() + field.firstPosition - 1, all.begin() + field.lastPosition()};
}

// The caption the window system shows for the window.
QString shownCaption(const QWidget &window) {
    // The title is read from the QWindow, since QWidget::windowTitle() would still hold the raw
    // [*] placeholder. A widget has no window handle until its native window exists, so callers
    // show the form first; before that the result is an empty string.
    return window.windowHandle() == nullptr ? QString() : window.windowHandle()->title();
}

} // namespace

// Each test builds its own LoadedEditor, which brings the form, an image on disk, the scripted
// answers and the collected messages, so no edit or answer carries over between tests or data
// rows. A test sets the answer and the chosen file before the action that needs them, then
// compares the image's bytes, the questions asked and the focus.
class Form1UnwrittenTest : public QObject {
    Q_OBJECT

private slots:
    void exitAsksOnlyWhileEditsAreUnwritten_data();
    void exitAsksOnlyWhileEditsAreUnwritten();
    void aSaveThatFailsKeepsTheProgramAndTheEdits();
    void withNoImageOpenTheQuestionOffersNoSave();
    void theHiddenPhraseCountsAsAnEdit();
    void loadRomAsksOnceAFileIsChosen_data();
    void loadRomAsksOnceAFileIsChosen();
    void theCaptionNamesTheOpenImageAndMarksUnwrittenEdits();
};

void Form1UnwrittenTest::exitAsksOnlyWhileEditsAreUnwritten_data() {
    // The way out is itself a column, so one test body runs every path with the same checks.
    QTest::addColumn<ExitPath>("exit");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<Choice>("answer");
    const std::vector<std::pair<const char *, ExitPath>> paths{
        {"Esc in a box", [](Form1 &form) { press(form.box(14), Qt::Key_Escape); }},
        {"Esc on a button",
         [](Form1 &form) {
             auto *apply = form.findChild<QPushButton *>(QStringLiteral("Command1"));
             // This moves the focus off box 14 before Esc is pressed, which is why the test
             // records the focus at the moment of the question.
             apply->setFocus();
             press(apply, Qt::Key_Escape);
         }},
        {"Alt+X", [](Form1 &form) { press(&form, Qt::Key_X, Qt::AltModifier); }},
        {"Exit button",
         [](Form1 &form) {
             QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Command2")),
                               Qt::LeftButton);
         }},
        {"Exit menu item",
         [](Form1 &form) { form.findChild<QAction *>(QStringLiteral("EExit"))->trigger(); }},
        {"close box", [](Form1 &form) { form.close(); }},
    };
    for (const auto &[name, exit] : paths) {
        const QByteArray path(name);
        // Cancel makes this row strict: were the question put with nothing edited, the answer
        // would also keep the program running.
        QTest::newRow(path + ", nothing edited") << exit << false << Choice::Cancel;
        QTest::newRow(path + ", Save") << exit << true << Choice::Save;
        QTest::newRow(path + ", Discard") << exit << true << Choice::Discard;
        QTest::newRow(path + ", Cancel") << exit << true << Choice::Cancel;
    }
}

void Form1UnwrittenTest::exitAsksOnlyWhileEditsAreUnwritten() {
    QFETCH(const ExitPath, exit);
    QFETCH(const bool, edited);
    QFETCH(const Choice, answer);
    LoadedEditor editor;
    editor.answers.answer = answer;
    editor.form.OOpen_Click();
    // The window must be active, or QApplication::focusWidget() would have nothing to report in
    // the focus checks below.
    QVERIFY(showActive(editor.form));
    QLineEdit &box = *editor.form.box(14);
    box.setFocus();
    if (edited)
        box.setText(QStringLiteral("Typed but not written"));
    // Taken after the edit and just before the exit, so a later difference can only come from the
    // exit path.
    const Bytes before = editor.rom.bytes();
    // Where the focus is when the question comes: the exit path itself may have moved it.
    const QWidget *focusWhenAsked = nullptr;
    editor.answers.whenAsked = [&] { focusWhenAsked = QApplication::focusWidget(); };

    const bool ended = endsTheProgram([&] { exit(editor.form); });

    QCOMPARE(editor.answers.asked.size(), edited ? 1U : 0U);
    // With no edit the program ends whatever the answer; with one, Save and Discard end it and
    // Cancel alone keeps it running.
    QCOMPARE(ended, !edited || answer != Choice::Cancel);
    if (answer == Choice::Save) {
        QCOMPARE(fieldBytes(editor.rom, Row14), encoded("Typed but not written", 25));
        QCOMPARE(editor.form.unwrittenCount(), 0);
    } else {
        QCOMPARE(editor.rom.bytes(), before);
    }
    QVERIFY(editor.reports.messages.isEmpty());
    // With no edit nothing was asked, so front() below would be called on an empty container.
    if (!edited)
        return;
    const widgets::Question &question = editor.answers.asked.front();
    QVERIFY2(question.text.contains(QString::fromStdString(editor.rom.path())),
             qPrintable(question.text));
    QVERIFY2(question.text.startsWith(QStringLiteral("1 field is not yet written")),
             qPrintable(question.text));
    QCOMPARE(question.choices, std::vector({Choice::Save, Choice::Discard, Choice::Cancel}));
    QCOMPARE(question.byDefault, Choice::Save);
    if (answer == Choice::Cancel) {
        // Without this check, two null pointers would compare equal and the focus test would pass
        // with no focus at all.
        QVERIFY(focusWhenAsked != nullptr);
        QCOMPARE(QApplication::focusWidget(), focusWhenAsked);
        QCOMPARE(editor.form.unwrittenCount(), 1);
    }
}

void Form1UnwrittenTest::aSaveThatFailsKeepsTheProgramAndTheEdits() {
    LoadedEditor editor;
    editor.answers.answer = Choice::Save;
    editor.form.OOpen_Click();
    QVERIFY(showActive(editor.form));
    editor.form.box(33)->setText(QStringLiteral("Past the end"));
    // The cut comes after the image was loaded, so the load succeeds and only the write meets the
    // short file. As positions count from 1, a size equal to firstPosition leaves just the first
    // byte of field 33: a field starting at position 100 would have a 100-byte file.
    std::filesystem::resize_file(editor.rom.path(),
                                 static_cast<std::uintmax_t>(FieldTable[32].firstPosition));
    // Snapshot of the already shortened file, so the comparison shows that the failed save neither
    // changed nor lengthened it.
    const Bytes before = editor.rom.bytes();

    QVERIFY(!endsTheProgram([&] { editor.form.Command2_Click(); }));
    QCOMPARE(editor.rom.bytes(), before);
    QCOMPARE(editor.reports.messages.size(), 1);
    QVERIFY2(editor.reports.messages.front().contains(
                 QStringLiteral("The file is too short for field 33, in the bottom row")),
             qPrintable(editor.reports.messages.front()));
    QCOMPARE(editor.form.unwrittenCount(), 1);
    // A failed save takes the user to the box whose field could not be written.
    QCOMPARE(QApplication::focusWidget(), editor.form.box(33));
}

void Form1UnwrittenTest::withNoImageOpenTheQuestionOffersNoSave() {
    LoadedEditor editor;
    editor.answers.answer = Choice::Discard;
    editor.form.box(1)->setText(QStringLiteral("Typed first"));
    editor.form.box(2)->setText(QStringLiteral("And second"));

    QVERIFY(endsTheProgram([&] { editor.form.Command2_Click(); }));
    QCOMPARE(editor.answers.asked.size(), 1U);
    const widgets::Question &question = editor.answers.asked.front();
    QVERIFY2(
        question.text.startsWith(QStringLiteral("2 fields are edited, but no ROM image is open")),
        qPrintable(question.text));
    // With no image there is nowhere to write, so Save is absent and the default moves to Cancel,
    // the choice that keeps the edits.
    QCOMPARE(question.choices, std::vector({Choice::Discard, Choice::Cancel}));
    QCOMPARE(question.byDefault, Choice::Cancel);
}

void Form1UnwrittenTest::theHiddenPhraseCountsAsAnEdit() {
    LoadedEditor editor;
    editor.form.OOpen_Click();
    QVERIFY(showActive(editor.form));
    QLineEdit &text24 = *editor.form.box(24);
    text24.setFocus();
    text24.selectAll();
    // The text is typed into the box rather than set, and replaces the selected contents. The
    // count is by field, so the whole phrase makes one edit.
    widgets::testing::type(&text24, QStringLiteral("Big Owl Dusty Kettle"));
    QCOMPARE(editor.form.unwrittenCount(), 1);
    // No answer is set in this test, so staying open depends on the answer LoadedEditor starts
    // with.
    QVERIFY(!endsTheProgram([&] { editor.form.Command2_Click(); }));
    QCOMPARE(editor.answers.asked.size(), 1U);
}

void Form1UnwrittenTest::loadRomAsksOnceAFileIsChosen_data() {
    QTest::addColumn<Choice>("answer");
    QTest::newRow("Save") << Choice::Save;
    QTest::newRow("Discard") << Choice::Discard;
    QTest::newRow("Cancel") << Choice::Cancel;
}

void Form1UnwrittenTest::loadRomAsksOnceAFileIsChosen() {
    QFETCH(const Choice, answer);
    LoadedEditor editor;
    editor.form.OOpen_Click();
    QVERIFY(showActive(editor.form));
    const SyntheticRom other(romtext::testing::FullRomSize, "other.sfc");
    other.putField(0, "Other image");
    const Bytes otherBefore = other.bytes();
    editor.form.box(14)->setFocus();
    editor.form.box(14)->setText(QStringLiteral("Edited"));
    const Bytes before = editor.rom.bytes();
    editor.answers.answer = answer;
    // The first load used the editor's initial choice; from here the dialog yields the second
    // image.
    editor.choice = other.path();
    // The question comes once the file is chosen, and before any box changes.
    const QString box1Before = editor.form.box(1)->text();
    QString box1WhenAsked;
    editor.answers.whenAsked = [&] { box1WhenAsked = editor.form.box(1)->text(); };

    editor.form.OOpen_Click();
    QCOMPARE(editor.answers.asked.size(), 1U);
    QCOMPARE(box1WhenAsked, box1Before);
    const widgets::Question &question = editor.answers.asked.front();
    QVERIFY2(question.text.contains(QStringLiteral("before loading ") +
                                    QString::fromStdString(other.path())),
             qPrintable(question.text));
    // Holds for all three answers: even Save must write to the image being left, not to the one
    // being loaded.
    QCOMPARE(other.bytes(), otherBefore);
    if (answer == Choice::Cancel) {
        QCOMPARE(editor.control.RomPath(), editor.rom.path());
        QCOMPARE(editor.form.box(14)->text(), QStringLiteral("Edited"));
        QCOMPARE(QApplication::focusWidget(), editor.form.box(14));
        QCOMPARE(editor.rom.bytes(), before);
        return;
    }
    QCOMPARE(editor.control.RomPath(), other.path());
    QCOMPARE(editor.form.box(1)->text(), QStringLiteral("Other image___"));
    QCOMPARE(editor.form.unwrittenCount(), 0);
    if (answer == Choice::Save)
        QCOMPARE(fieldBytes(editor.rom, Row14), encoded("Edited", 25));
    else
        QCOMPARE(editor.rom.bytes(), before);
}

void Form1UnwrittenTest::theCaptionNamesTheOpenImageAndMarksUnwrittenEdits() {
    LoadedEditor editor;
    Form1 &form = editor.form;
    QVERIFY(showActive(form));
    QCOMPARE(shownCaption(form), QStringLiteral("Varnook"));

    form.OOpen_Click();
    const QString open = QStringLiteral("game.smc \u2014 Varnook");
    QCOMPARE(shownCaption(form), open);
    QCOMPARE(form.windowFilePath(), QString::fromStdString(editor.rom.path()));

    form.box(5)->setText(QStringLiteral("Edit"));
    QCOMPARE(shownCaption(form), QStringLiteral("game.smc* \u2014 Varnook"));
    // Applying writes the edit, which clears the star and leaves nothing unwritten for the next
    // load to ask about.
    form.Command1_Click();
    QCOMPARE(shownCaption(form), open);

    // A Load that fails leaves the open image named, and the message says it stays open.
    const SyntheticRom tooShort(static_cast<std::size_t>(FieldTable[2].lastPosition()),
                                "short.fic");
    editor.choice = tooShort.path();
    form.OOpen_Click();
    QCOMPARE(shownCaption(form), open);
    QCOMPARE(editor.reports.messages.size(), 1);
    QVERIFY2(editor.reports.messages.front().endsWith(
                 QStringLiteral("No box was changed: Apply Changes and Save ROM still write "
                                "into %1.")
                     .arg(QString::fromStdString(editor.rom.path()))),
             qPrintable(editor.reports.messages.front()));
    // The short file ends exactly with the third field, so field 4 is the first that does not fit
    // and its box gets the focus.
    QCOMPARE(QApplication::focusWidget(), form.box(4));

    // A name that holds Qt's mark for unsaved changes shows as it is.
    const SyntheticRom marked(romtext::testing::FullRomSize, "my[*]game.sfc");
    editor.choice = marked.path();
    editor.answers.answer = Choice::Discard;
    form.OOpen_Click();
    QCOMPARE(shownCaption(form), QStringLiteral("my[*]game.sfc \u2014 Varnook"));
    form.box(5)->setText(QStringLiteral("Edit"));
    // Qt replaces a [*] in a window title with the modified mark, so the one in the file name has
    // to survive as text while the star appears only after the name.
    QCOMPARE(shownCaption(form), QStringLiteral("my[*]game.sfc* \u2014 Varnook"));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
QTEST_MAIN(Form1UnwrittenTest)
#include "form1_unwritten_test.moc"

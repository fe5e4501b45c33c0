/*
 * Sends text to a FieldBox as a user would, by key, clipboard, context menu, drop or input method,
 * and checks what the box keeps and what it reports as left out. The input helpers share one
 * signature, so a data row can carry the way of input as a value. The same note is expected from a
 * text typed singly as from one pasted whole, which holds only while the box adds up what
 * successive insertions leave out.
 */
#include "widgets/field_box.h"

#include "widgets/tests/window_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolTip>

#include <functional>

using widgets::FieldBox;
using widgets::testing::press;
using widgets::testing::showActive;
using widgets::testing::Soon;

namespace {

// One way text reaches a box from the user.
using Input = std::function<void(FieldBox &box, const QString &text)>;
// What the user does to a box between two runs of typing.
using Between = std::function<void(FieldBox &box)>;

void pasteByKey(FieldBox &box, const QString &text) {
    QApplication::clipboard()->setText(text);
    press(&box, Qt::Key_V, Qt::ControlModifier);
}

void pasteByMenu(FieldBox &box, const QString &text) {
    QApplication::clipboard()->setText(text);
    // Set up before the event is sent, because the box's context menu handler stays in the menu's
    // exec until the menu closes.
    const Soon choose([] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        QVERIFY(paste != nullptr);
        paste->trigger();
        // Triggering the action from code does not close the menu; closing it lets exec, and so
        // sendEvent below, return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), box.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&box, &event);
}

void dropText(FieldBox &box, const QString &text) {
    QMimeData data;
    data.setText(text);
    // At the end of the box's text.
    widgets::testing::dropOn(box, data, QPoint(box.width() - 2, 4));
}

// Sends one key press per code point, so insertStorable runs once for each. The box goes by the
// event's text, not its key code, and the absence of Ctrl and Meta makes it count as typing.
void typeEach(FieldBox &box, const QString &text) {
    for (const char32_t character : text.toStdU32String()) {
        const QString typed = QString::fromUcs4(&character, 1);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(&box, &key);
    }
}

} // namespace

class FieldBoxTest : public QObject {
    Q_OBJECT

private slots:
    void keepsWhatTheGameCanStoreUpToTheLimit_data();
    void keepsWhatTheGameCanStoreUpToTheLimit();
    void theNoteNamesAllLeftOutSinceTheCursorLastMoved_data();
    void theNoteNamesAllLeftOutSinceTheCursorLastMoved();
    void aPasteReplacesTheSelection();
    void anInputMethodsReplacementReplaces();
    void filesDroppedOnTheBoxAreLeftToTheWindow();
};

void FieldBoxTest::keepsWhatTheGameCanStoreUpToTheLimit_data() {
    // Each row streams its values in this column order and with exactly these types. That is why a
    // bare function or lambda is wrapped in Input or Between further down.
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("leftOut"); // the tooltip at the end, empty when nothing was left out

    const std::vector<std::pair<const char *, Input>> inputs{
        {"pasted by key", pasteByKey},
        {"pasted from the menu", pasteByMenu},
        {"dropped", dropText},
        {"typed", typeEach},
    };
    for (const auto &[how, input] : inputs) {
        const QByteArray name = QByteArray(how) + ": ";
        QTest::newRow(name + "all storable")
            << input << QString() << 14 << QStringLiteral("Hello World")
            << QStringLiteral("Hello World") << QString();
        QTest::newRow(name + "mixed")
            << input << QString() << 14 << QStringLiteral("Hello, World!")
            << QStringLiteral("Hello World") << QStringLiteral("Left out: , !");
        // Nothing is kept, so nothing is inserted and the old text stays. The second # adds no
        // second name.
        QTest::newRow(name + "none storable")
            << input << QStringLiteral("Kept") << 14 << QStringLiteral("#$#")
            << QStringLiteral("Kept") << QStringLiteral("Left out: # $");
        // The comma is dropped first, leaving 11 storable characters. Room is 8 - 2 = 6, so "Hello
        // " goes in and "World" is past the limit.
        QTest::newRow(name + "longer than the limit")
            << input << QStringLiteral("Ab") << 8 << QStringLiteral("Hello, World")
            << QStringLiteral("AbHello ")
            << QStringLiteral("Left out: ,\nLeft out past the box's limit of 8 characters: World");
        QTest::newRow(name + "past the limit of an empty box")
            << input << QString() << 4 << QStringLiteral("ABCDEFGH") << QStringLiteral("ABCD")
            << QStringLiteral("Left out past the box's limit of 4 characters: EFGH");
        // Room is 0, so E, F and G are all past the limit, while # is named as unstorable and
        // takes no part in the count.
        QTest::newRow(name + "into a full box")
            << input << QStringLiteral("ABCD") << 4 << QStringLiteral("E#F#G")
            << QStringLiteral("ABCD")
            << QStringLiteral("Left out: #\nLeft out past the box's limit of 4 characters: EFG");
        // Both spaces survive, hence the two at the end of the result. The emoji is two UTF-16
        // units but is named as one character.
        QTest::newRow(name + "multi-byte characters")
            << input << QString() << 14 << QStringLiteral("Caf\u00e9 \u65e5\u672c \U0001F600!")
            << QStringLiteral("Caf  ")
            << QStringLiteral("Left out: \u00e9 \u65e5 \u672c \U0001F600 !");
    }
    // Pasted only: a typed tab is not printable, so keyPressEvent hands it to QLineEdit instead of
    // the filter.
    QTest::newRow("pasted by key: a tab")
        << Input(pasteByKey) << QString() << 14 << QStringLiteral("no\ttabs")
        << QStringLiteral("notabs") << QStringLiteral("Left out: tab");
}

void FieldBoxTest::keepsWhatTheGameCanStoreUpToTheLimit() {
    QFETCH(const Input, input);
    QFETCH(const QString, before);
    QFETCH(const int, limit);
    QFETCH(const QString, given);
    QFETCH(const QString, after);
    QFETCH(const QString, leftOut);
    FieldBox box;
    box.setMaxLength(limit);
    box.setText(before);
    QVERIFY(showActive(box));
    const QSignalSpy told(&box, &FieldBox::leftOut);

    input(box, given);
    QCOMPARE(box.text(), after);
    if (leftOut.isEmpty()) {
        QCOMPARE(told.count(), 0);
        return;
    }
    // Typed, each character left out is told as it comes; the last note names them all, as the
    // note of the same text pasted at once does.
    QVERIFY(told.count() >= 1);
    QCOMPARE(told.back().front().toString(), leftOut);
    QCOMPARE(QToolTip::text(), leftOut);
}

void FieldBoxTest::theNoteNamesAllLeftOutSinceTheCursorLastMoved_data() {
    QTest::addColumn<Between>("between"); // done after ABC,DEF is typed and before XY!
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("leftOut"); // the note once XY! is typed

    // Builds the two-line note for the rows where both kinds of character are left out.
    const auto row = [](const char *name, const QString &after, const QString &unstorable,
                        const QString &pastLimit, const Between &between) {
        QTest::newRow(name) << between << after
                            << QStringLiteral("Left out: %1\nLeft out past the box's limit of 4 "
                                              "characters: %2")
                                   .arg(unstorable, pastLimit);
    };
    // ABC goes in, the comma is named, D fills the box, and E and F are past the limit. X, Y and !
    // then add to the same lists.
    row("typing on", QStringLiteral("ABCD"), QStringLiteral(", !"), QStringLiteral("EFXY"),
        [](FieldBox &) {});
    // Z lands between EF and XY: the box is full, so the paste changes neither text nor cursor and
    // the run goes on.
    row("pasting on", QStringLiteral("ABCD"), QStringLiteral(", !"), QStringLiteral("EFZXY"),
        [](FieldBox &box) { pasteByKey(box, QStringLiteral("Z")); });
    // Deleting D changes the text, which ends the run and frees one place: X takes it and only Y
    // is past the limit.
    row("a character deleted", QStringLiteral("ABCX"), QStringLiteral("!"), QStringLiteral("Y"),
        [](FieldBox &box) { press(&box, Qt::Key_Backspace); });
    // The text is still full, so X and Y are both left out, but the moved cursor has cleared the
    // comma, E and F.
    row("the cursor moved", QStringLiteral("ABCD"), QStringLiteral("!"), QStringLiteral("XY"),
        [](FieldBox &box) { press(&box, Qt::Key_Left); });
    row("the box left", QStringLiteral("ABCD"), QStringLiteral("!"), QStringLiteral("XY"),
        [](FieldBox &box) {
            // Sent straight to the box, so its focusOutEvent runs without a second widget to take
            // the focus.
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(&box, &out);
        });
    row("another image loaded", QStringLiteral("abcd"), QStringLiteral("!"), QStringLiteral("XY"),
        [](FieldBox &box) { box.setText(QStringLiteral("abcd")); });
    // X replaces all four characters, and insertStorable starts a new run because there is a
    // selection. Y then fits as well, so the note has no line about the limit.
    QTest::newRow("typed over a selection")
        << Between([](FieldBox &box) { box.selectAll(); }) << QStringLiteral("XY")
        << QStringLiteral("Left out: !");
}

void FieldBoxTest::theNoteNamesAllLeftOutSinceTheCursorLastMoved() {
    QFETCH(const Between, between);
    QFETCH(const QString, after);
    QFETCH(const QString, leftOut);
    FieldBox box;
    box.setMaxLength(4);
    QVERIFY(showActive(box));
    typeEach(box, QStringLiteral("ABC,DEF"));
    between(box);
    // Created after the step in between, so a note from that step, such as the one for the pasted
    // Z, is not counted.
    const QSignalSpy told(&box, &FieldBox::leftOut);

    typeEach(box, QStringLiteral("XY!"));
    QCOMPARE(box.text(), after);
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.back().front().toString(), leftOut);
    QCOMPARE(QToolTip::text(), leftOut);
}

void FieldBoxTest::aPasteReplacesTheSelection() {
    FieldBox box;
    box.setMaxLength(6);
    box.setText(QStringLiteral("abcdef"));
    QVERIFY(showActive(box));
    // Selects "cd". The selection counts as free room, 6 - (6 - 2) = 2, so X and Y fit in a box
    // that was full.
    box.setSelection(2, 2);
    pasteByKey(box, QStringLiteral("X!Y"));
    QCOMPARE(box.text(), QStringLiteral("abXYef"));
    box.selectAll();
    pasteByKey(box, QStringLiteral("Hello World"));
    QCOMPARE(box.text(), QStringLiteral("Hello "));
}

void FieldBoxTest::anInputMethodsReplacementReplaces() {
    FieldBox box;
    box.setMaxLength(14);
    box.setText(QStringLiteral("Teh"));
    // The input method replaces the three characters before the cursor with its commit.
    QInputMethodEvent commit(QString(), {});
    // The start is relative to the cursor, which setText left at the end: 3 - 3 = 0. The box first
    // lets QLineEdit remove "Teh", then inserts the filtered commit; without the removal the text
    // would be "TehThe".
    commit.setCommitString(QStringLiteral("The!"), -3, 3);
    QApplication::sendEvent(&box, &commit);
    QCOMPARE(box.text(), QStringLiteral("The"));
}

void FieldBoxTest::filesDroppedOnTheBoxAreLeftToTheWindow() {
    FieldBox box;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/roms/game.smc"))});
    // The drag carries text as well, which a line edit would take, so the refusal has to come from
    // the check for URLs.
    data.setText(QStringLiteral("/roms/game.smc"));
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(box.text(), QString());
}

QTEST_MAIN(FieldBoxTest)
#include "field_box_test.moc"

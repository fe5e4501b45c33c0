/*
 * Checks that LineEditText keeps a selection of its own over a QLineEdit's text: start and length
 * are set on it, and selectedText() gives the characters they cover. The tests run the shared
 * selection cases, then check that the box's own selection stays untouched and that the range is
 * applied to the text the box holds at the time of the call.
 */
#include "widgets/line_edit_text.h"

#include "romtext/tests/selection_cases.h"

#include <QLineEdit>
#include <QTest>

using widgets::LineEditText;

class LineEditTextTest : public QObject {
    Q_OBJECT

private slots:
    void selectsWholeCharacters_data();
    void selectsWholeCharacters();
    void leavesTheBoxsCursorAndSelectionAlone();
    void staysWithinATextThatShrankSinceTheSelectionWasSet();
};

void LineEditTextTest::selectsWholeCharacters_data() {
    QTest::addColumn<int>("index");
    const auto &cases = romtext::testing::selectionCases();
    // The row carries an index because an int column needs no meta-type registration, as a
    // SelectionCase column would.
    for (std::size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << static_cast<int>(i);
}

void LineEditTextTest::selectsWholeCharacters() {
    QFETCH(const int, index);
    const romtext::testing::SelectionCase &selection =
        romtext::testing::selectionCases().at(static_cast<std::size_t>(index));
    const QLineEdit box(QString::fromStdString(selection.text));
    LineEditText text(box);
    text.setSelectionStart(selection.start);
    text.setSelectionLength(selection.length);
    QCOMPARE(text.selectedText(), selection.selected);
}

void LineEditTextTest::leavesTheBoxsCursorAndSelectionAlone() {
    QLineEdit box(QStringLiteral("Hello"));
    box.setSelection(1, 2);
    LineEditText text(box);
    for (int i = 0; i < 5; ++i) {
        text.setSelectionStart(i);
        text.setSelectionLength(1);
        QCOMPARE(text.selectedText(), box.text().mid(i, 1).toStdString());
    }
    QCOMPARE(box.selectionStart(), 1);
    QCOMPARE(box.selectedText(), QStringLiteral("el"));
}

void LineEditTextTest::staysWithinATextThatShrankSinceTheSelectionWasSet() {
    QLineEdit box(QStringLiteral("Hello"));
    LineEditText text(box);
    text.setSelectionStart(3);
    text.setSelectionLength(2);
    // Start 3 and length 2 outlast the change of text: "Hi" ends before 3 and gives nothing, while
    // "Hell" has one character from there on, its last l.
    box.setText(QStringLiteral("Hi"));
    QCOMPARE(text.selectedText(), std::string());
    box.setText(QStringLiteral("Hell"));
    QCOMPARE(text.selectedText(), std::string("l"));
}

QTEST_MAIN(LineEditTextTest)
#include "line_edit_text_test.moc"

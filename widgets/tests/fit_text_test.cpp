/*
 * Checks that the fitting functions lower a font's point size when a text does not fit and leave
 * the control's geometry as it was. Each test gives its control a known size in points and a fixed
 * rectangle, calls one fitting function, then compares font and geometry with what was set. The
 * label and button tests run once per row of the _data slot that Qt Test pairs with them by name,
 * and the row says whether shrinking is expected.
 */
#include "widgets/fit_text.h"

#include "widgets/tests/layout_checks.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A font of the default face at the given size.
QFont faceOfSize(double points) {
    QFont font;
    font.setPointSizeF(points);
    return font;
}

} // namespace

class FitTextTest : public QObject {
    Q_OBJECT

private slots:
    void fitLabelShrinksOnlyATextThatDoesNotFit_data();
    void fitLabelShrinksOnlyATextThatDoesNotFit();
    void fitButtonShrinksOnlyACaptionThatDoesNotFit_data();
    void fitButtonShrinksOnlyACaptionThatDoesNotFit();
    void fitFrameCaptionShrinksTheCaptionAloneAndLeavesTheBoxesTheirFont();
};

void FitTextTest::fitLabelShrinksOnlyATextThatDoesNotFit_data() {
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("a text that fits") << 3 << false;
    QTest::newRow("a text that is too tall") << 25 << true;
    QTest::newRow("a text too tall even at the smallest size") << 2000 << true;
}

void FitTextTest::fitLabelShrinksOnlyATextThatDoesNotFit() {
    QFETCH(const int, words);
    QFETCH(const bool, shrinks);
    QWidget window;
    QLabel label(QStringLiteral("word ").repeated(words), &window);
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setGeometry(0, 0, 200, 60);
    QFont font = label.font();
    font.setPointSizeF(12);
    label.setFont(font);

    widgets::fitLabel(label, 60);
    QCOMPARE(label.geometry(), QRect(0, 0, 200, 60));
    QCOMPARE(label.font().pointSizeF() < 12, shrinks);
    QVERIFY(label.font().pointSizeF() >= widgets::MinimumPointSize);
    // The rows of 3 and 25 words must end up within the 60 pixels. The row of 2000 is expected to
    // fit at no allowed size, so there the check is that shrinking stopped exactly at the minimum.
    if (words < 1000)
        QVERIFY(label.heightForWidth(200) <= 60);
    else
        QCOMPARE(label.font().pointSizeF(), widgets::MinimumPointSize);
}

void FitTextTest::fitButtonShrinksOnlyACaptionThatDoesNotFit_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("a caption that fits") << QStringLiteral("OK") << false;
    QTest::newRow("a caption too wide") << QStringLiteral("Apply the Changes") << true;
}

void FitTextTest::fitButtonShrinksOnlyACaptionThatDoesNotFit() {
    QFETCH(const QString, caption);
    QFETCH(const bool, shrinks);
    QWidget window;
    QPushButton button(caption, &window);
    button.setFont(faceOfSize(12));
    button.setGeometry(0, 0, 97, 41);

    widgets::fitButton(button);
    QCOMPARE(button.geometry(), QRect(0, 0, 97, 41));
    QCOMPARE(button.font().pointSizeF() < 12, shrinks);
    // clippedCaptions lists controls by object name, so a failure can name the button.
    button.setObjectName(QStringLiteral("Command1"));
    QCOMPARE(widgets::testing::clippedCaptions(window), QStringList());
}

void FitTextTest::fitFrameCaptionShrinksTheCaptionAloneAndLeavesTheBoxesTheirFont() {
    QWidget window;
    window.setFont(faceOfSize(16));
    QGroupBox frame(QStringLiteral("Configuration"), &window);
    frame.setGeometry(0, 0, 300, 100);
    QLineEdit box(&frame);
    box.setGeometry(16, 16, 200, 25);
    // The box inherits its 16 points through the frame, so a font set on the frame would normally
    // reach it too; this copy shows whether it did.
    const QFont boxFont = box.font();
    // The test's premise: at 16 points the caption is taller than the 16 pixels above the box, so
    // it has to shrink.
    QVERIFY(QFontMetrics(frame.font()).height() > box.y());

    widgets::fitFrameCaption(frame);
    QVERIFY(frame.font().pointSizeF() < 16);
    QVERIFY(QFontMetrics(frame.font()).height() <= box.y());
    QCOMPARE(box.font(), boxFont);
    QCOMPARE(frame.geometry(), QRect(0, 0, 300, 100));
}

QTEST_MAIN(FitTextTest)
#include "fit_text_test.moc"

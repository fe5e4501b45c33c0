/*
 * Opens the real message box and answers it from a callback. The call under test blocks while the
 * box is open, so the callback is set up first; it records the title and captions and presses Esc,
 * and the checks on them follow once the call returns.
 */
#include "widgets/ask.h"

#include "widgets/tests/window_test_support.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

using widgets::testing::press;
using widgets::testing::Soon;

class AskTest : public QObject {
    Q_OBJECT

private slots:
    void theQuestionBoxOffersEachChoice();
};

void AskTest::theQuestionBoxOffersEachChoice() {
    QWidget parent;
    QStringList captions;
    QString title;
    const Soon answer([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        for (const QAbstractButton *button : box->buttons())
            captions << button->text();
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("&Save"));
        press(box, Qt::Key_Escape);
    });
    const widgets::Choice chosen = widgets::messageBoxAsk(&parent)(
        {QStringLiteral("Write them?"),
         {widgets::Choice::Save, widgets::Choice::Discard, widgets::Choice::Cancel},
         widgets::Choice::Save});
    QCOMPARE(title, QStringLiteral("Varnook"));
    // Sorted because the order in which the box lists its buttons is not what is tested.
    captions.sort();
    QCOMPARE(captions, QStringList({QStringLiteral("&Cancel"), QStringLiteral("&Discard"),
                                    QStringLiteral("&Save")}));
    // Save is the default here, so Cancel shows that Esc does not give Enter's answer.
    QCOMPARE(chosen, widgets::Choice::Cancel);
}

QTEST_MAIN(AskTest)
#include "ask_test.moc"

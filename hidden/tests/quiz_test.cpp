/*
 * Drives the quiz window alone and through QuizLauncher, by keys, mouse clicks and direct calls,
 * and checks what is shown, hidden, loaded and kept. rightAnswers makes an array of texts,
 * typeAnswers puts it into the boxes and boxTexts reads it back in the same order, so whole arrays
 * can be compared. Two orders matter: a MessageBoxWatcher must be alive before wrong answers are
 * checked, or the modal box would block the test, and a closed window is gone only after
 * runDeferredDeletes.
 */
#include "hidden_test_support.h"

#include "widgets/tests/layout_checks.h"

#include "hidden/answers.h"
#include "hidden/quiz_launcher.h"
#include "hidden/texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

using hidden::AnswerCount;
using hidden::Form3;
using hidden::QuizAnswers;
using hidden::QuizLauncher;
using hidden::testing::expectPlaces;
using hidden::testing::MessageBoxWatcher;
using hidden::testing::runDeferredDeletes;
using widgets::testing::showActive;

namespace {

// Counts from 0 while the boxes count from 1: answer(9) is the text for box 10.
QString answer(std::size_t i) {
    return QuizAnswers.at(i);
}

// Types every right answer into the quiz, each into its own box.
void typeAnswers(Form3 &quiz, const std::array<QString, AnswerCount> &answers) {
    // Setting a box's text does not emit returnPressed, so nothing is checked until the test asks
    // for it.
    for (std::size_t i = 0; i < AnswerCount; ++i)
        quiz.answerBox(static_cast<int>(i + 1))->setText(answers.at(i));
}

// Returns a fresh array, so a test can spoil one entry without touching the constants.
std::array<QString, AnswerCount> rightAnswers() {
    std::array<QString, AnswerCount> answers;
    for (std::size_t i = 0; i < AnswerCount; ++i)
        answers.at(i) = answer(i);
    return answers;
}

std::array<QString, AnswerCount> boxTexts(const Form3 &quiz) {
    std::array<QString, AnswerCount> texts;
    for (std::size_t i = 0; i < AnswerCount; ++i)
        texts.at(i) = quiz.answerBox(static_cast<int>(i + 1))->text();
    return texts;
}

// A trigger box watched by a launcher, as the main window's Text24 is.
struct Watched {
    Watched() {
        launcher.watch(box);
        box.show();
    }
    // The box is declared before the launcher and so destroyed after it, which keeps the rule that
    // a watched box outlives its launcher.
    QLineEdit box;
    QuizLauncher launcher;
};

} // namespace

// Qt Test runs each private slot as a test. One with a matching _data slot runs once for each row
// that slot adds.
class QuizTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void triggerOpensTheQuizOnlyOnTheExactPhrase_data();
    void triggerOpensTheQuizOnlyOnTheExactPhrase();
    void answersAreCheckedExactly_data();
    void answersAreCheckedExactly();
    void rightAnswersShowTheRoomAndHideTheQuiz();
    void cancelHidesAndTheTriggerShowsTheAnswersAgain_data();
    void cancelHidesAndTheTriggerShowsTheAnswersAgain();
    void theCloseBoxUnloadsAndTheNextShowHasEmptyBoxes();
    void showingAShownQuizBringsItToTheFront();
    void enterInABoxChecksTheAnswers();
    void controlsSitWhereTheLayoutSays();
    void controlsOverlapOnlyWhereTheLayoutDoes();
    void windowIsFixedWithACloseBoxOnly();
    void tabWalksTheBoxesThenEnterThenCancel();
    void questionsHaveTheirLengthsAndWrapLeftAligned();
};

// Runs after each test or data row, so no deletion still pending is carried into the next one.
void QuizTest::cleanup() {
    runDeferredDeletes();
}

void QuizTest::triggerOpensTheQuizOnlyOnTheExactPhrase_data() {
    QTest::addColumn<QString>("text");
    // True sends the text key by key, with a change for each character; false sets it whole, with
    // a single change.
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("opens");
    const QString phrase = hidden::TriggerPhrase;
    QTest::newRow("the phrase typed") << phrase << true << true;
    QTest::newRow("the phrase set by code") << phrase << false << true;
    QTest::newRow("lower case") << phrase.toLower() << true << false;
    QTest::newRow("upper case") << phrase.toUpper() << true << false;
    // Typing a trailing space passes through the phrase itself, so only a text set by code ends
    // in one.
    QTest::newRow("trailing space") << phrase + QLatin1Char(' ') << false << false;
    QTest::newRow("leading space") << QLatin1Char(' ') + phrase << true << false;
    // Ends at "Kettl": the start of the phrase alone must not open the quiz.
    QTest::newRow("all but the last letter") << phrase.chopped(1) << true << false;
    QTest::newRow("inside a longer text") << QStringLiteral("A ") + phrase << false << false;
}

void QuizTest::triggerOpensTheQuizOnlyOnTheExactPhrase() {
    QFETCH(const QString, text);
    QFETCH(const bool, typed);
    QFETCH(const bool, opens);
    Watched watched;
    if (typed) {
        QVERIFY(showActive(watched.box));
        // Every character but the last opens nothing yet.
        QTest::keyClicks(&watched.box, text.chopped(1));
        // Each key so far has run the trigger test on a longer beginning of the text. The last key
        // is sent apart so that this can be checked just before the text is complete.
        QCOMPARE(watched.launcher.quiz(), nullptr);
        QTest::keyClicks(&watched.box, text.right(1));
    } else {
        watched.box.setText(text);
    }
    // Makes sure the box took the whole text; otherwise a row expecting no quiz could pass for the
    // wrong reason.
    QCOMPARE(watched.box.text(), text);
    // The launcher is new for each row, so a loaded quiz can only come from this text.
    QCOMPARE(watched.launcher.quiz() != nullptr, opens);
    if (opens) {
        QVERIFY(watched.launcher.quiz()->isVisible());
        QVERIFY(!watched.launcher.quiz()->isModal());
        // The phrase opens the quiz alone; the room waits for the right answers.
        QCOMPARE(watched.launcher.room(), nullptr);
    }
}

// Gives 25 rows: one with all answers right, two for each of the ten boxes, and four special
// cases.
void QuizTest::answersAreCheckedExactly_data() {
    QTest::addColumn<int>("box");       // the box given a wrong answer, 0 for none
    QTest::addColumn<QString>("wrong"); // what that box holds instead of its answer
    QTest::addColumn<bool>("right");
    QTest::newRow("all ten right") << 0 << QString() << true;
    // Each answer has a capital letter, so its lower-case form differs: "Bolt" becomes "bolt".
    for (std::size_t i = 0; i < AnswerCount; ++i) {
        const int box = static_cast<int>(i + 1);
        const QByteArray name = QStringLiteral("box %1 ").arg(box).toLatin1();
        QTest::newRow(name + "in lower case") << box << answer(i).toLower() << false;
        QTest::newRow(name + "with a trailing space")
            << box << answer(i) + QLatin1Char(' ') << false;
    }
    QTest::newRow("box 1 with a leading space") << 1 << QStringLiteral(" Bolt") << false;
    QTest::newRow("box 5 without its full stop") << 5 << QStringLiteral("Dr W") << false;
    QTest::newRow("box 8 empty") << 8 << QString() << false;
    // "Silk" is a right answer, but box 9 wants "Mint": each text is compared with its own box's
    // answer only.
    QTest::newRow("box 9 holding box 10's answer") << 9 << answer(9) << false;
}

// Checks each row twice: first by calling answersAreRight directly, then through the window, where
// the same result decides between the message and the room.
void QuizTest::answersAreCheckedExactly() {
    QFETCH(const int, box);
    QFETCH(const QString, wrong);
    QFETCH(const bool, right);
    auto answers = rightAnswers();
    if (box != 0)
        answers.at(static_cast<std::size_t>(box - 1)) = wrong;
    QCOMPARE(hidden::answersAreRight(answers), right);

    QuizLauncher launcher;
    launcher.showQuiz();
    Form3 &quiz = *launcher.quiz();
    typeAnswers(quiz, answers);
    // Must exist before the click. Wrong answers enter the message box's own event loop, which
    // returns only once the watcher's timer has pressed OK.
    const MessageBoxWatcher watcher;
    quiz.Command1_Click();
    QCOMPARE(watcher.seen.size(), right ? 0U : 1U);
    // The room is loaded during the click itself, since answeredRight runs showRoom directly.
    QCOMPARE(launcher.room() != nullptr, right);
    // A wrong answer leaves the quiz shown and loaded as it was.
    QCOMPARE(quiz.isVisible(), !right);
    // Right answers hide the quiz but do not unload it, so this holds in both cases.
    QCOMPARE(launcher.quiz(), &quiz);
    QCOMPARE(boxTexts(quiz), answers);
    if (right)
        return;
    // There is an entry to read: a failed size comparison above would already have left this
    // function.
    const auto &message = watcher.seen.front();
    QCOMPARE(message.text, QStringLiteral("Sorry...one or more of those answers are wrong."));
    QCOMPARE(message.title, QStringLiteral("Varnook"));
    QCOMPARE(message.icon, QMessageBox::NoIcon);
    QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(message.modal);
}

void QuizTest::rightAnswersShowTheRoomAndHideTheQuiz() {
    QuizLauncher launcher;
    launcher.showQuiz();
    // A QPointer becomes null when its window is deleted, so later checks do not rest on a
    // dangling pointer.
    const QPointer<Form3> quiz = launcher.quiz();
    bool roomShownFirst = false;
    // Slots run in the order they were connected, and showQuiz connected showRoom earlier. When
    // this one runs the room is already up, and the quiz must still be visible.
    connect(quiz, &Form3::answeredRight, [&] { roomShownFirst = quiz->isVisible(); });
    typeAnswers(*quiz, rightAnswers());
    quiz->Command1_Click();
    QVERIFY(roomShownFirst);
    QVERIFY(launcher.room() != nullptr);
    QVERIFY(launcher.room()->isVisible());
    QVERIFY(!launcher.room()->isModal());
    // Hidden, not unloaded: the trigger shows it again with the answers.
    QVERIFY(!quiz->isVisible());
    // Calls the slot directly, so no trigger box is needed here.
    launcher.Text24_Change(hidden::TriggerPhrase);
    QCOMPARE(launcher.quiz(), quiz.data());
    QCOMPARE(boxTexts(*quiz), rightAnswers());
}

void QuizTest::cancelHidesAndTheTriggerShowsTheAnswersAgain_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

void QuizTest::cancelHidesAndTheTriggerShowsTheAnswersAgain() {
    QFETCH(const bool, byEscape);
    Watched watched;
    watched.box.setText(hidden::TriggerPhrase);
    const QPointer<Form3> quiz = watched.launcher.quiz();
    // The Esc shortcut works only while its window is active, so the quiz must be active before
    // the key is sent.
    QVERIFY(showActive(*quiz));
    QTest::keyClicks(quiz->answerBox(1), QStringLiteral("Bolt"));
    // An unfinished answer will do: Cancel keeps the texts without checking them.
    quiz->answerBox(8)->setText(QStringLiteral("Crumpled"));
    if (byEscape)
        QTest::keyClick(quiz->answerBox(8), Qt::Key_Escape);
    else
        QTest::mouseClick(quiz->findChild<QPushButton *>(QStringLiteral("Command2")),
                          Qt::LeftButton);
    QVERIFY(!quiz->isVisible());
    // Had hiding asked for a deletion, it would happen here and the pointer below would be null.
    runDeferredDeletes();
    QVERIFY(quiz != nullptr);

    // Setting the same text again emits no textChanged, so the box is cleared first. The empty
    // text is not the phrase and opens nothing.
    watched.box.clear();
    watched.box.setText(hidden::TriggerPhrase);
    QCOMPARE(watched.launcher.quiz(), quiz.data());
    QVERIFY(quiz->isVisible());
    QCOMPARE(quiz->answerBox(1)->text(), QStringLiteral("Bolt"));
    QCOMPARE(quiz->answerBox(8)->text(), QStringLiteral("Crumpled"));
}

void QuizTest::theCloseBoxUnloadsAndTheNextShowHasEmptyBoxes() {
    QuizLauncher launcher;
    launcher.showQuiz();
    const QPointer<Form3> quiz = launcher.quiz();
    QVERIFY(showActive(*quiz));
    // Filled on purpose, so that empty boxes later prove a new window was made.
    typeAnswers(*quiz, rightAnswers());
    QVERIFY(quiz->close());
    // Closing only posts the deletion; this carries it out.
    runDeferredDeletes();
    QVERIFY(quiz.isNull());
    // The window's destroyed signal has emptied the launcher's pointer, so the next show loads a
    // new quiz.
    QCOMPARE(launcher.quiz(), nullptr);

    launcher.Text24_Change(hidden::TriggerPhrase);
    Form3 *fresh = launcher.quiz();
    QVERIFY(fresh != nullptr);
    QVERIFY(fresh->isVisible());
    // Holds ten null strings, which Qt compares as equal to the empty texts of the boxes.
    const std::array<QString, AnswerCount> empty;
    QCOMPARE(boxTexts(*fresh), empty);
    QVERIFY(QTest::qWaitForWindowActive(fresh));
    QCOMPARE(QApplication::focusWidget(), fresh->answerBox(1));

    // A fresh quiz still opens the room.
    typeAnswers(*fresh, rightAnswers());
    // The new window needs its own connection to showRoom, which showQuiz makes whenever it loads
    // a quiz.
    fresh->Command1_Click();
    QVERIFY(launcher.room() != nullptr && launcher.room()->isVisible());
}

void QuizTest::showingAShownQuizBringsItToTheFront() {
    Watched watched;
    watched.box.setText(hidden::TriggerPhrase);
    Form3 *quiz = watched.launcher.quiz();
    // Waits for the quiz's first activation to finish, so that it cannot be mistaken for the
    // second one below.
    QVERIFY(QTest::qWaitForWindowActive(quiz));
    QVERIFY(showActive(watched.box));
    QCOMPARE(QApplication::activeWindow(), &watched.box);

    // Another text in between makes the phrase count as a change again.
    watched.box.setText(QStringLiteral("x"));
    watched.box.setText(hidden::TriggerPhrase);
    QCOMPARE(watched.launcher.quiz(), quiz);
    QVERIFY(QTest::qWaitForWindowActive(quiz));
    QCOMPARE(QApplication::activeWindow(), quiz);
}

void QuizTest::enterInABoxChecksTheAnswers() {
    QuizLauncher launcher;
    launcher.showQuiz();
    Form3 &quiz = *launcher.quiz();
    QVERIFY(showActive(quiz));
    {
        // The block limits the watcher to the wrong answers; the right ones below show no message.
        const MessageBoxWatcher watcher;
        // All boxes are still empty, so the check fails, whichever box the key goes to.
        QTest::keyClick(quiz.answerBox(3), Qt::Key_Return);
        // Exactly one message: a single key press must not run the check twice.
        QCOMPARE(watcher.seen.size(), 1U);
    }
    typeAnswers(quiz, rightAnswers());
    // Key_Enter is the keypad's key and Key_Return the main one; a line edit emits returnPressed
    // for both.
    QTest::keyClick(quiz.answerBox(10), Qt::Key_Enter);
    QVERIFY(launcher.room() != nullptr && launcher.room()->isVisible());
    QVERIFY(!quiz.isVisible());
}

void QuizTest::controlsSitWhereTheLayoutSays() {
    // Can live on the stack because it is never closed; closing would make the window delete
    // itself.
    const Form3 quiz;
    QCOMPARE(quiz.size(), widgets::toPixels(6015, 5025));
    // The places are written out again instead of shared with the form, so a change to either
    // table shows up here.
    expectPlaces(quiz, {
                           {"Label1", {0, 0, 5655, 855}},
                           {"Text1", {0, 840, 855, 285}},
                           {"Text2", {0, 1080, 855, 285}},
                           {"Text3", {0, 1320, 855, 285}},
                           {"Text4", {0, 1560, 855, 285}},
                           {"Text5", {0, 1800, 855, 285}},
                           {"Text6", {0, 2040, 855, 285}},
                           {"Text7", {0, 2280, 855, 285}},
                           {"Label2", {0, 2640, 5775, 975}},
                           {"Text8", {0, 3600, 1335, 285}},
                           {"Text9", {0, 3840, 855, 285}},
                           {"Text10", {0, 4080, 855, 285}},
                           {"Command1", {1560, 4440, 1215, 495}},
                           {"Command2", {2760, 4440, 1215, 495}},
                       });
}

void QuizTest::controlsOverlapOnlyWhereTheLayoutDoes() {
    using widgets::testing::pairOf;
    const Form3 quiz;
    // The answer boxes are 285 twips tall and stand 240 apart, so each reaches three pixels into
    // the next; the questions reach a pixel into the box below each, and the two buttons meet
    // by a pixel.
    QSet overlaps{pairOf(QStringLiteral("Label1"), QStringLiteral("Text1")),
                  pairOf(QStringLiteral("Label2"), QStringLiteral("Text8")),
                  pairOf(QStringLiteral("Command1"), QStringLiteral("Command2"))};
    // Box 7 is left out: it ends at 2280 + 285 = 2565, above the second question at 2640. Box 10
    // ends at 4365, above the buttons at 4440.
    for (const int upper : {1, 2, 3, 4, 5, 6, 8, 9})
        overlaps.insert(
            pairOf(QStringLiteral("Text%1").arg(upper), QStringLiteral("Text%1").arg(upper + 1)));
    // Comparing whole sets catches a missing overlap as well as a new one.
    QCOMPARE(widgets::testing::overlappingControls(quiz), overlaps);
    QCOMPARE(widgets::testing::controlsOutsideTheirParent(quiz), QStringList());
}

void QuizTest::windowIsFixedWithACloseBoxOnly() {
    QuizLauncher launcher;
    launcher.showQuiz();
    const Form3 &quiz = *launcher.quiz();
    QCOMPARE(quiz.windowTitle(), QStringLiteral("The Doors of the Quibo Zone"));
    QVERIFY(quiz.isWindow());
    QCOMPARE(quiz.parentWidget(), nullptr);
    // Equal limits are what setFixedSize leaves, so the window cannot be resized.
    QCOMPARE(quiz.minimumSize(), quiz.maximumSize());
    QVERIFY(quiz.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!quiz.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!quiz.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // With no sizes at all, value(0) gives an invalid QSize and the comparison fails cleanly.
    QCOMPARE(quiz.windowIcon().availableSizes().value(0), QSize(32, 32));
    QCOMPARE(quiz.findChild<QPushButton *>(QStringLiteral("Command1"))->text(),
             QStringLiteral("Enter"));
    QVERIFY(quiz.findChild<QPushButton *>(QStringLiteral("Command1"))->isDefault());
    QCOMPARE(quiz.findChild<QPushButton *>(QStringLiteral("Command2"))->text(),
             QStringLiteral("Cancel"));
    for (int number = 1; number <= static_cast<int>(AnswerCount); ++number) {
        QVERIFY(quiz.answerBox(number)->text().isEmpty());
        // Compared with a plain QLineEdit, to show that the form sets no limit of its own.
        QCOMPARE(quiz.answerBox(number)->maxLength(), QLineEdit().maxLength());
    }
    // 0 and 11 lie just outside the valid numbers 1 to 10.
    QCOMPARE(quiz.answerBox(0), nullptr);
    QCOMPARE(quiz.answerBox(11), nullptr);
}

void QuizTest::tabWalksTheBoxesThenEnterThenCancel() {
    QuizLauncher launcher;
    launcher.showQuiz();
    Form3 &quiz = *launcher.quiz();
    QVERIFY(QTest::qWaitForWindowActive(&quiz));
    QCOMPARE(QApplication::focusWidget(), quiz.answerBox(1));

    // The focus starts in box 1, so the first step lands on Text2. Nine boxes, two buttons and the
    // return to Text1 make twelve steps.
    QStringList expected;
    for (int number = 2; number <= static_cast<int>(AnswerCount); ++number)
        expected << QStringLiteral("Text%1").arg(number);
    expected << QStringLiteral("Command1") << QStringLiteral("Command2") << QStringLiteral("Text1");
    QCOMPARE(widgets::testing::tabWalk(static_cast<int>(expected.size())), expected);
}

void QuizTest::questionsHaveTheirLengthsAndWrapLeftAligned() {
    // The fixed lengths reveal a character lost from or added to either question.
    QCOMPARE(hidden::QuizQuestion1.size(), 245);
    QCOMPARE(hidden::QuizQuestion2.size(), 342);
    const Form3 quiz;
    for (const auto &[name, text] :
         {std::pair{"Label1", hidden::QuizQuestion1}, std::pair{"Label2", hidden::QuizQuestion2}}) {
        const auto *label = quiz.findChild<QLabel *>(QLatin1String(name));
        QCOMPARE(label->text(), QString(text));
        // With no line breaks in the text, the lines come from wrapping at the label's width
        // alone.
        QVERIFY(!label->text().contains(QLatin1Char('\n')));
        QVERIFY(label->wordWrap());
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        // All of the question is in sight within the label's box.
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
    }
}

// Supplies main with the application object the widgets need. The class is declared in a source
// file, so its moc output is included below.
QTEST_MAIN(QuizTest)
#include "quiz_test.moc"

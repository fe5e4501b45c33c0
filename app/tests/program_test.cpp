#include "app/program.h"

#include "hidden/answers.h"
#include "romtext/box_table.h"
#include "romtext/tests/synthetic_rom.h"
#include "widgets/tests/window_test_support.h"

#include <QLineEdit>

#include <cstdint>
#include <string>
#include <vector>

using romtext::FieldCount;
using romtext::FieldTable;
using widgets::testing::Reports;
using widgets::testing::showActive;

namespace {

constexpr std::size_t Row24 = 23;

// A ROM image whose field 24 holds the phrase, and every other field a word of its own.
void putPhraseInField24(const romtext::testing::SyntheticRom &rom) {
    for (std::size_t row = 0; row < FieldCount; ++row)
        rom.putField(row, romtext::testing::rowLetter(row));
    // The field is longer than the phrase: bytes outside the code table after it decode to
    // nothing, where 0x00 would add "_".
    const romtext::FieldSpec &field24 = FieldTable.at(Row24);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(field24.byteCount()), 0xFF);
    const std::string text = QString(hidden::TriggerPhrase).toStdString();
    const std::vector<std::uint8_t> phrase = romtext::testing::encoded(text, text.size());
    std::ranges::copy(phrase, bytes.begin());
    rom.put(static_cast<std::size_t>(field24.firstPosition), bytes);
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void thePhraseInField24OpensTheQuiz_data();
    void thePhraseInField24OpensTheQuiz();
    void thePhraseInAnotherBoxOpensNothing();
};

void ProgramTest::thePhraseInField24OpensTheQuiz_data() {
    QTest::addColumn<bool>("loaded");
    QTest::newRow("loaded from the image") << true;
    QTest::newRow("typed into the box") << false;
}

void ProgramTest::thePhraseInField24OpensTheQuiz() {
    QFETCH(const bool, loaded);
    const romtext::testing::SyntheticRom rom;
    putPhraseInField24(rom);
    const auto before = rom.bytes();
    romtext::ASCIIControl control;
    Reports reports;
    app::Program program(
        control,
        [&] {
            control.setRomPath(rom.path());
            return true;
        },
        reports.sink());
    windows::Form1 &form1 = program.mainWindow();
    QVERIFY(showActive(form1));

    if (loaded) {
        form1.OOpen_Click();
    } else {
        form1.box(24)->setFocus();
        widgets::testing::type(form1.box(24), hidden::TriggerPhrase);
    }
    QVERIFY(program.quiz().quiz() != nullptr);
    QVERIFY(program.quiz().quiz()->isVisible());
    QCOMPARE(form1.box(24)->text(), QStringLiteral("Big Owl Dusty Kettle"));
    if (loaded) {
        // The load goes on past the quiz to the last row.
        QCOMPARE(form1.box(35)->text().toStdString(),
                 romtext::testing::rowLetter(FieldCount - 1) + "___");
    }
    // The main window stays usable beside the quiz, which leaves the image alone.
    QVERIFY(form1.isEnabled());
    QVERIFY(reports.messages.isEmpty());
    QCOMPARE(rom.bytes(), before);
}

void ProgramTest::thePhraseInAnotherBoxOpensNothing() {
    romtext::ASCIIControl control;
    app::Program program(
        control, [] { return false; }, [](const QString &) {});
    // The next Configuration box and the last one, both long enough to hold the whole phrase.
    for (const int number : {25, 30}) {
        program.mainWindow().box(number)->setText(hidden::TriggerPhrase);
        QCOMPARE(program.mainWindow().box(number)->text(), QString(hidden::TriggerPhrase));
        QCOMPARE(program.quiz().quiz(), nullptr);
    }
}

QTEST_MAIN(ProgramTest)
#include "program_test.moc"

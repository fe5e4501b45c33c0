// What the main window does when another program changed the image between its Load and an
// Apply: it writes nothing and asks, and each answer does what it says, on real files.

#include "loaded_editor.h"

#include "romtext/box_table.h"
#include "romtext/field_table.h"
#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include <QLineEdit>

#include <fcntl.h>

#include <cerrno>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

using romtext::FieldTable;
using romtext::testing::encoded;
using romtext::testing::SyntheticRom;
using widgets::Choice;
using widgets::testing::endsTheProgram;
using widgets::testing::showActive;
using windows::testing::LoadedEditor;
using Bytes = std::vector<std::uint8_t>;
using Change = std::function<void(const SyntheticRom &rom)>;

namespace {

// Rows count from 0 and boxes from 1, so row 4 is the field of box(5) and row 19 that of box(20).
constexpr std::size_t Row5 = 4;
constexpr std::size_t Row20 = 19;

// Positions in the table count from 1 and the last one is inclusive. A field at positions 11 to 16
// is therefore taken from offset 10 up to, but not including, offset 16: six bytes. The image must
// reach at least to lastPosition().
Bytes fieldBytes(const Bytes &image, std::size_t row) {
    const romtext::FieldSpec &field = FieldTable.at(row);
    return {image.begin() + field.firstPosition - 1, image.begin() + field.lastPosition()};
}

// Another image, its field 20 different, moved over the one loaded.
void replaceIt(const SyntheticRom &rom) {
    Bytes image = rom.bytes();
    // Encoding to 11 bytes covers the whole field, so nothing of the old text is left behind the
    // new one.
    const Bytes replaced = encoded("Replaced", 11);
    std::ranges::copy(replaced, image.begin() + FieldTable.at(Row20).firstPosition - 1);
    // The new file is made in the image's own directory, so that the rename stays within one file
    // system and can simply take over the path.
    const std::filesystem::path other = rom.dir() / "other.smc";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // rename exposes the file under the image's path.
    std::ofstream(other, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()),
               static_cast<std::streamsize>(image.size()));
    std::filesystem::rename(other, rom.path());
}

} // namespace

// The slots call the window's click handlers directly. A handler asks its questions while it runs,
// so the answers have to be queued before the click, in the order in which the questions come;
// asked then keeps each question for checking.
class Form1ChangedTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the slot of the same name without _data, and runs that slot once for
    // each row added here.
    void anImageChangedOnDiskIsNotWrittenBlindly_data();
    void anImageChangedOnDiskIsNotWrittenBlindly();
    void saveOnExitAsksTooAndWriteAnywayEnds();
    void aSaveThatDidNotReachTheDiskIsWrittenAgain();
    void aLoadGoesOnOnceAReloadDiscardedTheEdits();
};

void Form1ChangedTest::anImageChangedOnDiskIsNotWrittenBlindly_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("changed"); // whether the window sees a change
    QTest::addColumn<QString>("said"); // how the question puts it
    QTest::addColumn<Choice>("answer");
    QTest::addColumn<QString>("box20"); // what field 20 holds after the change
    // The three changes are declared as Change and not auto, because a value streamed into a row
    // must have exactly the type its column was declared with; a bare lambda has a type of its
    // own.
    const Change replace = replaceIt;
    const Change otherWriter = [](const SyntheticRom &rom) { rom.putField(Row20, "Theirs"); };
    const Change touch = [](const SyntheticRom &rom) {
        // Null times set both timestamps to now and leave the bytes and the file itself alone. A
        // failed QCOMPARE here returns from the lambda, not from the test that called it.
        QCOMPARE(::utimensat(AT_FDCWD, rom.path().c_str(), nullptr, 0), 0);
    };
    // Two changes times three answers give six rows. The first pair is spelled out so that the
    // list's element type can be deduced; the bare braces take theirs from it.
    for (const auto &[name, answer] : {std::pair{"Reload", Choice::Reload},
                                       {"Write Anyway", Choice::WriteAnyway},
                                       {"Cancel", Choice::Cancel}}) {
        const QByteArray how(name);
        QTest::newRow("replaced by another image, " + how)
            << replace << true << QStringLiteral("Another file has taken the place of") << answer
            << QStringLiteral("Replaced");
        QTest::newRow("a field written by another program, " + how)
            << otherWriter << true << QStringLiteral("1 field of") << answer
            << QStringLiteral("Theirs");
    }
    // A newer timestamp over the same bytes must not raise a question. The test returns before it
    // looks at the text or at box 20, so those columns stay empty and the answer goes unused.
    QTest::newRow("only touched") << touch << false << QString() << Choice::Cancel << QString();
}

void Form1ChangedTest::anImageChangedOnDiskIsNotWrittenBlindly() {
    QFETCH(const Change, change);
    QFETCH(const bool, changed);
    QFETCH(const QString, said);
    QFETCH(const Choice, answer);
    QFETCH(const QString, box20);
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    // Calling the handler moves no focus, as a real click might, so the focus is put here for the
    // Cancel case to find it in the same box.
    editor.form.box(5)->setFocus();
    editor.form.box(5)->setText(QStringLiteral("Mine"));
    change(editor.rom);
    // Read after the change, so that later comparisons are with the other program's bytes and not
    // with those that were loaded.
    const Bytes onDisk = editor.rom.bytes();
    // Reload asks about the edit next, which is then discarded.
    editor.answers.next = {answer, Choice::Discard};

    editor.form.Command1_Click();
    QVERIFY(editor.reports.messages.isEmpty());
    if (!changed) {
        QVERIFY(editor.answers.asked.empty());
        QCOMPARE(fieldBytes(editor.rom.bytes(), Row5), encoded("Mine", 6));
        return;
    }
    const widgets::Question &question = editor.answers.asked.front();
    QVERIFY2(question.text.contains(said), qPrintable(question.text));
    QVERIFY2(question.text.contains(QString::fromStdString(editor.rom.path())),
             qPrintable(question.text));
    QVERIFY2(question.text.contains(QStringLiteral("Nothing was written")),
             qPrintable(question.text));
    QCOMPARE(question.choices, std::vector({Choice::Reload, Choice::WriteAnyway, Choice::Cancel}));
    switch (answer) {
    case Choice::Reload:
        // The reload asks about the edit, offering no save into the changed image.
        QCOMPARE(editor.answers.asked.size(), 2U);
        QCOMPARE(editor.answers.asked.at(1).choices,
                 std::vector({Choice::Discard, Choice::Cancel}));
        QCOMPARE(editor.rom.bytes(), onDisk);
        // The box shows the field filled up to its full length, so only the start of its text can
        // be compared with the bare word.
        QVERIFY(editor.form.box(20)->text().startsWith(box20));
        QCOMPARE(editor.form.unwrittenCount(), 0);
        break;
    case Choice::WriteAnyway: {
        // The edited field alone is written; the other program's field keeps its bytes, and the
        // window now shows them.
        Bytes expected = onDisk;
        const Bytes mine = encoded("Mine", 6);
        std::ranges::copy(mine, expected.begin() + FieldTable.at(Row5).firstPosition - 1);
        // Comparing the whole image, not just field 5, shows that no other byte moved.
        QCOMPARE(editor.rom.bytes(), expected);
        QCOMPARE(editor.form.unwrittenCount(), 0);
        QVERIFY(editor.form.box(20)->text().startsWith(box20));
        // The next Apply meets no change: this program wrote the last bytes.
        editor.form.box(5)->setText(QStringLiteral("Again"));
        editor.form.Command1_Click();
        QCOMPARE(editor.answers.asked.size(), 1U);
        QCOMPARE(fieldBytes(editor.rom.bytes(), Row5), encoded("Again", 6));
        break;
    }
    // Cancel has to leave everything ready for another try: the disk as the other program left it,
    // the edit in its box and still counted, and the focus where it was.
    default:
        QCOMPARE(editor.answers.asked.size(), 1U);
        QCOMPARE(editor.rom.bytes(), onDisk);
        QCOMPARE(editor.form.box(5)->text(), QStringLiteral("Mine"));
        QCOMPARE(editor.form.unwrittenCount(), 1);
        QCOMPARE(QApplication::focusWidget(), editor.form.box(5));
        break;
    }
}

void Form1ChangedTest::saveOnExitAsksTooAndWriteAnywayEnds() {
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    editor.form.box(5)->setText(QStringLiteral("Mine"));
    editor.rom.putField(Row20, "Theirs");
    // Save answers the question about the unwritten edit. That save then meets the changed image
    // and asks again, which WriteAnyway answers.
    editor.answers.next = {Choice::Save, Choice::WriteAnyway};

    QVERIFY(endsTheProgram([&] { editor.form.Command2_Click(); }));
    QCOMPARE(editor.answers.asked.size(), 2U);
    QCOMPARE(fieldBytes(editor.rom.bytes(), Row5), encoded("Mine", 6));
    QCOMPARE(fieldBytes(editor.rom.bytes(), Row20), encoded("Theirs", 11));
}

void Form1ChangedTest::aLoadGoesOnOnceAReloadDiscardedTheEdits() {
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    editor.form.box(5)->setText(QStringLiteral("Mine"));
    editor.rom.putField(Row20, "Theirs");
    const SyntheticRom next(romtext::testing::FullRomSize, "next.sfc");
    next.putField(0, "Next image");
    editor.choice = next.path();
    // Save the edit first; the image changed, so reload it; and discard the edit.
    editor.answers.next = {Choice::Save, Choice::Reload, Choice::Discard};
    // Taken after the other program's write and before the command, so it holds the field as
    // loaded, without the edit.
    const Bytes field5 = fieldBytes(editor.rom.bytes(), Row5);

    editor.form.OOpen_Click();
    QCOMPARE(editor.answers.asked.size(), 3U);
    QCOMPARE(editor.control.RomPath(), next.path());
    // Ten characters of text are filled up with four underscores to the field's 14.
    QCOMPARE(editor.form.box(1)->text(), QStringLiteral("Next image____"));
    QCOMPARE(fieldBytes(editor.rom.bytes(), Row5), field5); // the edit was discarded, unwritten
}

// File access whose flush fails once, as a failing disk's does.
class FlushFailsOnce final : public romtext::testing::ForwardingFileAccess {
public:
    // The image's flush, which follows the journal's.
    int fdatasync(int fd) override {
        // The first call passes through, the second fails, and from the third on they pass again,
        // so that both putting the field back and the second Apply can succeed.
        if (++m_flushes != 2)
            return ForwardingFileAccess::fdatasync(fd);
        errno = EIO;
        return -1;
    }

private:
    // Counts over the object's whole life and is not reset, which is what limits the failure to
    // one.
    int m_flushes = 0;
};

// The window is built by hand here because the control takes its file access when it is
// constructed. The declaration order matters: form refers to control and control to files, and
// they are destroyed in reverse.
void Form1ChangedTest::aSaveThatDidNotReachTheDiskIsWrittenAgain() {
    FlushFailsOnce files;
    romtext::ASCIIControl control(files);
    const SyntheticRom rom(romtext::testing::FullRomSize);
    rom.putField(Row5, "Old");
    widgets::testing::Reports reports;
    widgets::testing::Answers answers;
    windows::Form1 form(
        control,
        [&] {
            control.setRomPath(rom.path());
            return true;
        },
        reports.sink(), answers.sink());
    QVERIFY(showActive(form));
    form.OOpen_Click();
    form.box(5)->setText(QStringLiteral("New"));

    form.Command1_Click();
    QCOMPARE(reports.messages.size(), 1);
    QVERIFY2(reports.messages.front().contains(
                 QStringLiteral("The written fields cannot be put on the disk")) &&
                 reports.messages.front().endsWith(QStringLiteral("Nothing was written.")),
             qPrintable(reports.messages.front()));
    // The field is back as it was, and still edited; the next Apply writes it, asking nothing.
    QCOMPARE(fieldBytes(rom.bytes(), Row5), encoded("Old", 6));
    QCOMPARE(form.unwrittenCount(), 1);
    form.Command1_Click();
    // Still the one message from the first Apply, so the second reported nothing.
    QCOMPARE(reports.messages.size(), 1);
    QVERIFY(answers.asked.empty());
    QCOMPARE(form.unwrittenCount(), 0);
    QCOMPARE(fieldBytes(rom.bytes(), Row5), encoded("New", 6));
}

QTEST_MAIN(Form1ChangedTest)
#include "form1_changed_test.moc"

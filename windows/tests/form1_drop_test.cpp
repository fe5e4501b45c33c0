// A ROM image dropped on the main window opens as Load ROM opens a chosen one; anything else
// dropped is refused and changes nothing.

#include "loaded_editor.h"

#include "romtext/tests/synthetic_rom.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <fstream>

using romtext::testing::SyntheticRom;
using widgets::Choice;
using widgets::testing::showActive;
using windows::testing::LoadedEditor;

namespace {

// What a drag carries.
enum class Carried { OneRom, OneRomByItsName, TwoRoms, Folder, Text, OtherFile };

// Drops data on target; whether the drop was taken. The image opens once the drop has ended.
bool drop(QWidget &target, const QMimeData &data) {
    const bool taken = widgets::testing::dropOn(target, data);
    // Opening is put off until the event loop runs again. Without this call the checks after a
    // drop would still see the window as it was before.
    QCoreApplication::processEvents();
    return taken;
}

QUrl fileUrl(const std::filesystem::path &path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

// Both tests go through drop(), which tells whether the window took the data. What became of it is
// then read from the control's path and the boxes, since data can be taken and the open still be
// cancelled.
class Form1DropTest : public QObject {
    Q_OBJECT

private slots:
    void aDroppedRomImageOpensAndAnythingElseIsRefused_data();
    void aDroppedRomImageOpensAndAnythingElseIsRefused();
    void aDropAsksAboutUnwrittenEditsFirst();
};

void Form1DropTest::aDroppedRomImageOpensAndAnythingElseIsRefused_data() {
    QTest::addColumn<Carried>("carried");
    // A box is a line edit with drop handling of its own, so a drop there takes another route than
    // one on the bare window and has to end the same way.
    QTest::addColumn<bool>("onABox"); // dropped on a box rather than the window itself
    QTest::addColumn<bool>("opens");
    QTest::newRow("one ROM image") << Carried::OneRom << false << true;
    QTest::newRow("one ROM image, on a box") << Carried::OneRom << true << true;
    QTest::newRow("one ROM image named in upper case") << Carried::OneRomByItsName << false << true;
    QTest::newRow("two files") << Carried::TwoRoms << false << false;
    QTest::newRow("a folder") << Carried::Folder << false << false;
    QTest::newRow("text") << Carried::Text << false << false;
    QTest::newRow("a file of another kind") << Carried::OtherFile << false << false;
}

void Form1DropTest::aDroppedRomImageOpensAndAnythingElseIsRefused() {
    QFETCH(const Carried, carried);
    QFETCH(const bool, onABox);
    QFETCH(const bool, opens);
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    const SyntheticRom dropped(romtext::testing::FullRomSize, "Dropped.SFC");
    dropped.putField(0, "From the drop");
    // Kept to show that opening an image by a drop writes nothing into it.
    const auto before = dropped.bytes();

    QMimeData data;
    switch (carried) {
    case Carried::OneRom:
    // The file is named Dropped.SFC in either case, so both rows carry the same URL, upper-case
    // suffix included.
    case Carried::OneRomByItsName:
        data.setUrls({fileUrl(dropped.path())});
        break;
    case Carried::TwoRoms:
        // Each of the two could be opened alone, so the refusal can rest only on their number.
        data.setUrls({fileUrl(dropped.path()), fileUrl(editor.rom.path())});
        break;
    case Carried::Folder: {
        // The folder carries an image's suffix, so a check of the name alone would let it through.
        const std::filesystem::path folder = dropped.dir() / "images.smc";
        std::filesystem::create_directory(folder);
        data.setUrls({fileUrl(folder)});
        break;
    }
    case Carried::Text:
        data.setText(QStringLiteral("Some text"));
        break;
    case Carried::OtherFile: {
        // The opposite of the folder: a regular file, whose suffix is not an image's.
        const std::filesystem::path notes = dropped.dir() / "notes.txt";
        std::ofstream(notes) << "notes";
        data.setUrls({fileUrl(notes)});
        break;
    }
    }
    // The two operands are unrelated widget classes, so both are cast to their common base to give
    // the conditional one type. The result is a reference, as widgets cannot be copied.
    QWidget &target =
        onABox ? static_cast<QWidget &>(*editor.form.box(14)) : static_cast<QWidget &>(editor.form);
    QCOMPARE(drop(target, data), opens);

    QVERIFY(editor.reports.messages.isEmpty());
    QVERIFY(editor.answers.asked.empty());
    QCOMPARE(dropped.bytes(), before);
    // A line edit inserts dropped text, so an empty box shows that the file's URL was not typed
    // into it.
    QCOMPARE(editor.form.box(14)->text(), QString());
    if (opens) {
        QCOMPARE(editor.control.RomPath(), dropped.path());
        QCOMPARE(editor.form.box(1)->text(), QStringLiteral("From the drop_"));
    } else {
        // Nothing was loaded before the drop in this test, so a refused drop must leave the path
        // empty.
        QVERIFY(editor.control.RomPath().empty());
        QCOMPARE(editor.form.box(1)->text(), QString());
    }
}

void Form1DropTest::aDropAsksAboutUnwrittenEditsFirst() {
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    editor.form.box(5)->setText(QStringLiteral("Mine"));
    // Text dropped on a box is typing into it, and is no image to open.
    QMimeData text;
    text.setText(QStringLiteral("Mine, too"));
    QVERIFY(drop(*editor.form.box(6), text));
    // The comma does not get into the box: dropped text is held to the same characters as typed
    // text.
    QCOMPARE(editor.form.box(6)->text(), QStringLiteral("Mine too"));
    const SyntheticRom dropped(romtext::testing::FullRomSize, "next.smc");
    QMimeData data;
    data.setUrls({fileUrl(dropped.path())});

    // Set before the drop, because the question comes up while drop() is still processing events.
    editor.answers.answer = Choice::Cancel;
    // The drop counts as taken even though the user then cancels: acceptance depends on what is
    // carried, not on the answer.
    QVERIFY(drop(editor.form, data));
    QCOMPARE(editor.answers.asked.size(), 1U);
    QCOMPARE(editor.control.RomPath(), editor.rom.path());
    QCOMPARE(editor.form.box(5)->text(), QStringLiteral("Mine"));

    editor.answers.answer = Choice::Discard;
    QVERIFY(drop(editor.form, data));
    // The count runs on from the cancelled drop, so two means that this one asked exactly once.
    // The edit had survived the Cancel and had to be asked about again.
    QCOMPARE(editor.answers.asked.size(), 2U);
    QCOMPARE(editor.control.RomPath(), dropped.path());
}

QTEST_MAIN(Form1DropTest)
#include "form1_drop_test.moc"

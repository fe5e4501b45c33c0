// The main window's commands that share a translation, on real files: Save ROM As keeps the open
// image byte for byte and makes the new file the open image; Create Patch writes the patch from
// a chosen original to the open image, which a reader written from the format's description
// applies; Image Information names the dump; and an image that looks headered is said once and
// asked about before a write.

#include "loaded_editor.h"

#include "romtext/field_table.h"
#include "romtext/tests/synthetic_rom.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTextDocument>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using romtext::FieldTable;
using romtext::testing::encoded;
using widgets::Choice;
using widgets::testing::showActive;
using windows::Form1;
using windows::testing::LoadedEditor;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using romtext::testing::bytesOf;

namespace {

constexpr std::size_t Row14 = 13;
constexpr std::size_t Row20 = 19;

// The image with a row's own bytes holding text, as Apply writes it.
Bytes withRow(Bytes image, std::size_t row, const std::string &text) {
    // OwnedLastIndex counts from 0, so one is added to get a length: a last index of 5 means six
    // bytes. It gives the bytes that belong to the row itself, which matters where fields overlap.
    const Bytes field = encoded(text, static_cast<std::size_t>(romtext::OwnedLastIndex(row)) + 1);
    // firstPosition counts from 1, hence the step back to an offset. The image was passed by
    // value, so the caller's bytes stay as they were and can serve for the next expectation.
    std::ranges::copy(field, image.begin() + FieldTable.at(row).firstPosition - 1);
    return image;
}

// Zlib's CRC32 starts from 0. The value is filled up to eight digits and put in upper case, as the
// window prints it: 0x1a2b becomes 00001A2B.
QString crcOf(const Bytes &bytes) {
    const auto crc = ::crc32(0, bytes.data(), static_cast<uInt>(bytes.size()));
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

// A headered image: 512 bytes more than a whole number of KiB.
constexpr std::size_t HeaderedSize = std::size_t{512} * 1024 + 512;

} // namespace

// Each test sets up the window's outside world first: chosenFiles answers the file dialogs and
// answers.next the questions, both in the order in which a command asks. After the command,
// reports holds the failures, informed the plain messages, and fileQuestions and asked what was
// put to the user.
class Form1SharingTest : public QObject {
    Q_OBJECT

private slots:
    void saveAsKeepsTheOpenImageAndOpensTheNewOne();
    void saveAsRefusesTheOpenImageItself();
    void saveAsAsksAboutAChangeOnDisk();
    void createPatchWritesThePatchToTheImageOnDisk_data();
    void createPatchWritesThePatchToTheImageOnDisk();
    void imageInformationNamesTheDump();
    void aHeaderedImageIsSaidOnceAndAskedAboutBeforeAWrite();
    void withNoImageOpenEachCommandSaysSo();
    void theInformationCanBeSelected();
};

void Form1SharingTest::saveAsKeepsTheOpenImageAndOpensTheNewOne() {
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    // Taken before the edit and used twice: as what the open image must still hold, and as the
    // base from which the new file's expected bytes are built.
    const Bytes before = editor.rom.bytes();
    const fs::path target = editor.rom.dir() / "translated.sfc";
    editor.chosenFiles = {target.string()};
    editor.form.box(14)->setText(QStringLiteral("Translated"));

    editor.form.SSaveAs_Click();

    QVERIFY2(editor.reports.messages.isEmpty(), qPrintable(editor.reports.messages.join("\n")));
    QCOMPARE(editor.fileQuestions.size(), 1U);
    const Form1::FileQuestion &asked = editor.fileQuestions.front();
    QCOMPARE(asked.kind, Form1::FileQuestion::Kind::Save);
    QCOMPARE(asked.title, QStringLiteral("Save ROM As"));
    QCOMPARE(asked.start, QString::fromStdString(editor.rom.path()));
    QCOMPARE(asked.filters, QStringLiteral("ROM images (*.smc *.sfc *.fic)"));
    QCOMPARE(editor.rom.bytes(), before);
    // The edit goes into the new file alone. Together with the check before, this shows that the
    // open image served only as the source.
    QCOMPARE(bytesOf(target), withRow(before, Row14, "Translated"));
    // The [*] is Qt's placeholder for the modified mark. windowTitle() returns it as it was set,
    // so it belongs to the expected text whether or not the window is modified.
    QCOMPARE(editor.form.windowTitle(), QStringLiteral("translated.sfc[*] \u2014 Varnook"));
    QVERIFY(!editor.form.isWindowModified());
    QCOMPARE(editor.form.unwrittenCount(), 0);

    // Apply writes into the new image from now on.
    editor.form.box(14)->setText(QStringLiteral("Later"));
    editor.form.Command1_Click();
    QVERIFY(editor.reports.messages.isEmpty());
    // Built from the bytes before either edit: the field is written at full length, so nothing of
    // the longer "Translated" may remain behind "Later".
    QCOMPARE(bytesOf(target), withRow(before, Row14, "Later"));
    QCOMPARE(editor.rom.bytes(), before);
}

void Form1SharingTest::saveAsRefusesTheOpenImageItself() {
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    const Bytes before = editor.rom.bytes();
    editor.chosenFiles = {editor.rom.path()};
    editor.form.box(14)->setText(QStringLiteral("Translated"));

    editor.form.SSaveAs_Click();

    QCOMPARE(editor.reports.messages.size(), 1);
    QVERIFY2(editor.reports.messages.front().contains(QStringLiteral("is the open image itself")),
             qPrintable(editor.reports.messages.front()));
    QCOMPARE(editor.rom.bytes(), before);
    // A refusal must not cost the edit: it stays counted, and the window stays marked as modified.
    QCOMPARE(editor.form.unwrittenCount(), 1);
    QVERIFY(editor.form.isWindowModified());
    // The part after the last slash is the file's name, so /a/b/game.smc gives game.smc. The title
    // must still name the image that was open.
    QVERIFY(editor.form.windowTitle().startsWith(
        QString::fromStdString(editor.rom.path()).section('/', -1)));
}

void Form1SharingTest::saveAsAsksAboutAChangeOnDisk() {
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    const fs::path target = editor.rom.dir() / "translated.sfc";
    editor.form.box(14)->setText(QStringLiteral("Translated"));
    editor.rom.putField(Row20, "Theirs");
    // Holds the other program's field 20 and, as the edit is still only in its box, the old field
    // 14.
    const Bytes changed = editor.rom.bytes();

    editor.chosenFiles = {target.string()};
    // Two attempts follow, each with its own file choice and answer. The first is cancelled and
    // must leave no file at the target, not even an empty one.
    editor.answers.next = {Choice::Cancel};
    editor.form.SSaveAs_Click();
    QCOMPARE(editor.answers.asked.size(), 1U);
    QVERIFY2(editor.answers.asked.front().text.contains(
                 QStringLiteral("write the new image from it as it is now anyway?")),
             qPrintable(editor.answers.asked.front().text));
    QVERIFY(!fs::exists(target));

    editor.chosenFiles = {target.string()};
    editor.answers.next = {Choice::WriteAnyway};
    editor.form.SSaveAs_Click();
    // The new image is built from the file as it is now: it has the other program's field 20 as
    // well as the edit, not the bytes that were read at load.
    QCOMPARE(bytesOf(target), withRow(changed, Row14, "Translated"));
    QCOMPARE(editor.rom.bytes(), changed);
    // The window goes on with the new image, so box 20 must show what that image holds and not the
    // text from the first load.
    QVERIFY(editor.form.box(20)->text().startsWith(QStringLiteral("Theirs")));
}

void Form1SharingTest::createPatchWritesThePatchToTheImageOnDisk_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    // Only the suffix of the name is used below; it is what decides the format.
    QTest::newRow("BPS, as offered") << QStringLiteral("game.bps") << QStringLiteral("BPS");
    QTest::newRow("IPS, by its name") << QStringLiteral("game.ips") << QStringLiteral("IPS");
}

void Form1SharingTest::createPatchWritesThePatchToTheImageOnDisk() {
    QFETCH(const QString, name);
    QFETCH(const QString, format);
    LoadedEditor editor;
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    const fs::path dir = editor.rom.dir();
    // Copied before the edit is written, so this file remains the original from which the patch
    // starts.
    fs::copy_file(editor.rom.path(), dir / "patch.source");
    const Bytes original = editor.rom.bytes();
    editor.form.box(14)->setText(QStringLiteral("Translated"));
    // The suffix is moved onto the stem patch: game.ips gives patch.ips. The checking script is
    // handed just the directory, so the source, the target and the patch all go by that stem.
    const fs::path patch = dir / ("patch" + fs::path(name.toStdString()).extension().string());
    // The command asks for two files: first the original to read, then the patch to write.
    editor.chosenFiles = {(dir / "patch.source").string(), patch.string()};
    editor.answers.next = {Choice::Save};

    editor.form.CCreatePatch_Click();

    QVERIFY2(editor.reports.messages.isEmpty(), qPrintable(editor.reports.messages.join("\n")));
    // Asked to write the edit first, which it did.
    QCOMPARE(editor.answers.asked.size(), 1U);
    // There is no Discard here: the patch is made to the image on disk, so an edit has to be
    // written first or the command given up.
    QCOMPARE(editor.answers.asked.front().choices, std::vector({Choice::Save, Choice::Cancel}));
    QCOMPARE(editor.form.unwrittenCount(), 0);
    QCOMPARE(editor.fileQuestions.size(), 2U);
    QCOMPARE(editor.fileQuestions.at(0).kind, Form1::FileQuestion::Kind::Open);
    // The suggestion is a BPS name in both rows. The IPS row gets its format because another name
    // was chosen.
    QCOMPARE(editor.fileQuestions.at(1).start, QString::fromStdString((dir / "game.bps").string()));
    QCOMPARE(editor.informed.messages.size(), 1);
    const QString &said = editor.informed.messages.front();
    // The pieces read "a BPS patch of" or "an IPS patch of", the n coming from the second
    // argument. Passing all three to one arg() call keeps a percent sign in the path from being
    // taken for a place marker.
    for (const QString &piece :
         {QStringLiteral("Wrote %1, a%2 %3 patch of")
              .arg(QString::fromStdString(patch.string()),
                   format == QStringLiteral("IPS") ? QStringLiteral("n") : QString(), format),
          QStringLiteral("(CRC32 %1)").arg(crcOf(original)),
          QStringLiteral("1 field differs: field 14, in the Setup frame.")})
        QVERIFY2(said.contains(piece), qPrintable(said + "\nlacks: " + piece));

    // The patch turns the original into the open image, as a reader of its own finds.
    fs::copy_file(editor.rom.path(), dir / "patch.target");
    // The script answers through its exit code. QProcess gives a negative number when python3
    // cannot be started or crashes, so that fails the test too rather than passing unnoticed.
    QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                               {QStringLiteral(PATCHES_INDEPENDENT_CHECK),
                                QStringLiteral("patches"), QString::fromStdString(dir.string())}),
             0);
}

void Form1SharingTest::imageInformationNamesTheDump() {
    // The first size has 64 bytes to spare, which must not be taken for a header; the second is
    // 512 * 1024 + 512 = 524800 bytes and must be.
    for (const std::size_t size : {romtext::testing::FullRomSize + 64, HeaderedSize}) {
        LoadedEditor editor(size);
        QVERIFY(showActive(editor.form));
        editor.form.OOpen_Click();
        // Opening the headered image has already left a message, so the list is emptied to count
        // the command's own.
        editor.informed.messages.clear();
        editor.form.IImageInformation_Click();
        QCOMPARE(editor.informed.messages.size(), 1);
        // The message is HTML. Rendering it to plain text keeps tags from standing between a
        // number and its unit.
        QTextDocument shown;
        shown.setHtml(editor.informed.messages.front());
        const QString said = shown.toPlainText();
        const Bytes bytes = editor.rom.bytes();
        const bool headered = size == HeaderedSize;
        // For the headered size this leaves 524800 - 512 = 524288 bytes; otherwise it is the whole
        // file.
        const Bytes game(bytes.begin() + (headered ? 512 : 0), bytes.end());
        // The whole file's size and CRC32, then, for a headered one, those without the header.
        const qsizetype whole = said.indexOf(QStringLiteral("%1 bytes").arg(bytes.size()));
        // indexOf gives -1 for a missing text, so the size is first required to be there;
        // otherwise any CRC32 found would seem to come after it.
        QVERIFY2(whole >= 0 && said.indexOf(crcOf(bytes)) > whole, qPrintable(said));
        QCOMPARE(said.contains(QStringLiteral("Without the header")), headered);
        if (headered) {
            const qsizetype without = said.indexOf(QStringLiteral("Without the header"));
            // The heading is known to be present from the check above, so a missing size or CRC32,
            // at -1, cannot pass as coming after it.
            QVERIFY2(said.indexOf(QStringLiteral("%1 bytes").arg(game.size())) > without &&
                         said.indexOf(crcOf(game)) > without,
                     qPrintable(said));
        }
    }
}

void Form1SharingTest::aHeaderedImageIsSaidOnceAndAskedAboutBeforeAWrite() {
    LoadedEditor editor(HeaderedSize);
    QVERIFY(showActive(editor.form));
    editor.form.OOpen_Click();
    QCOMPARE(editor.informed.messages.size(), 1);
    QVERIFY2(editor.informed.messages.front().contains(
                 QStringLiteral("most likely starts with a 512-byte copier header")),
             qPrintable(editor.informed.messages.front()));
    // Opened again, the same image is not said again.
    editor.form.OOpen_Click();
    QCOMPARE(editor.informed.messages.size(), 1);

    const Bytes before = editor.rom.bytes();
    editor.form.box(14)->setText(QStringLiteral("Translated"));
    editor.answers.next = {Choice::Cancel};
    editor.form.Command1_Click();
    QCOMPARE(editor.answers.asked.size(), 1U);
    // Reload is not offered, as nothing changed on disk: the doubt is about the image's layout,
    // which reading it again would not settle.
    QCOMPARE(editor.answers.asked.front().choices,
             std::vector({Choice::WriteAnyway, Choice::Cancel}));
    QCOMPARE(editor.rom.bytes(), before);
    QCOMPARE(editor.form.unwrittenCount(), 1);

    // Save ROM As asks the same, and makes nothing when told not to.
    const fs::path target = editor.rom.dir() / "translated.smc";
    editor.chosenFiles = {target.string()};
    editor.answers.next = {Choice::Cancel};
    editor.form.SSaveAs_Click();
    // The earlier Cancel settled nothing, so the question comes again. It keeps coming until
    // WriteAnyway is given, which makes the next Apply the third and last to ask.
    QCOMPARE(editor.answers.asked.size(), 2U);
    QVERIFY(!fs::exists(target));

    editor.answers.next = {Choice::WriteAnyway};
    editor.form.Command1_Click();
    QCOMPARE(editor.rom.bytes(), withRow(before, Row14, "Translated"));
    // Once told, it asks no more for this image.
    editor.form.box(14)->setText(QStringLiteral("Again"));
    editor.form.Command1_Click();
    QCOMPARE(editor.answers.asked.size(), 3U);
    QCOMPARE(editor.rom.bytes(), withRow(before, Row14, "Again"));
    QVERIFY(editor.reports.messages.isEmpty());
}

void Form1SharingTest::withNoImageOpenEachCommandSaysSo() {
    LoadedEditor editor;
    editor.form.SSaveAs_Click();
    editor.form.CCreatePatch_Click();
    editor.form.IImageInformation_Click();
    QCOMPARE(editor.reports.messages.size(), 3);
    for (const QString &message : editor.reports.messages)
        QVERIFY2(message.startsWith(QStringLiteral("No ROM image is open")), qPrintable(message));
    // Each command stops before its file dialog, so the user is not made to choose a file for
    // nothing.
    QVERIFY(editor.fileQuestions.empty());
}

void Form1SharingTest::theInformationCanBeSelected() {
    QWidget parent;
    // Starts with no flag set, so the checks at the end fail if the label was not found.
    Qt::TextInteractionFlags flags;
    // The message box blocks its caller until it is closed, so the look at it is arranged
    // beforehand and runs while the box is up.
    const widgets::testing::Soon look([&flags] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        if (const auto *text = dialog->findChild<QLabel *>(QStringLiteral("text")))
            flags = text->textInteractionFlags();
        // Closing the dialog here is what lets the blocked call below return.
        dialog->accept();
    });
    // messageBoxInform gives back a function bound to its parent widget, which is called at once
    // with the text to show.
    widgets::messageBoxInform (&parent)(QStringLiteral("CRC32: 1A2B3C4D"));
    QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
    QVERIFY(flags.testFlag(Qt::TextSelectableByKeyboard));
}

QTEST_MAIN(Form1SharingTest)
#include "form1_sharing_test.moc"

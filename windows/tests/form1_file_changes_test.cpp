// Apply Changes over a ROM image that changed on disk after Load ROM: deleted, cut short, or
// replaced by a directory, a FIFO or a dangling link. Each is reported naming the file and the
// field, writes nothing, creates nothing and never blocks; the edits stay in their boxes and are
// written once the file is back.

#include "loaded_editor.h"

#include "romtext/box_table.h"
#include "romtext/field_table.h"

#include <QLineEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

using romtext::FieldTable;
using romtext::testing::encoded;
using romtext::testing::SyntheticRom;
using windows::Form1;
using windows::testing::LoadedEditor;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// What a folder holds: each name with its kind, and each regular file's bytes.
struct FolderState {
    std::map<std::string, fs::file_type> kinds;
    std::map<std::string, Bytes> contents;
    bool operator==(const FolderState &) const = default;
};

FolderState stateOf(const fs::path &folder) {
    FolderState state;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        state.kinds[name] = entry.symlink_status().type();
        if (entry.symlink_status().type() == fs::file_type::regular) {
            std::ifstream in(entry.path(), std::ios::binary);
            state.contents[name] = {std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
        }
    }
    return state;
}

// The edited rows (0-based) and their new texts: an overlapping pair's first row, a row in the
// middle and the last row.
struct Edit {
    std::size_t row;
    const char *text;
};
constexpr std::array<Edit, 3> Edits{{{1, "Second"}, {13, "Fourteenth field"}, {34, "Last"}}};

} // namespace

class Form1FileChangesTest : public QObject {
    Q_OBJECT

private slots:
    void aChangedFileIsReportedAndNothingIsWritten_data();
    void aChangedFileIsReportedAndNothingIsWritten();
};

using Change = std::function<void(const fs::path &rom)>;

void Form1FileChangesTest::aChangedFileIsReportedAndNothingIsWritten_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("what");
    // The field the message names: the first edited one the file no longer holds; none for a
    // problem of the whole image.
    QTest::addColumn<QString>("named");
    QTest::newRow("deleted") << Change([](const fs::path &rom) { fs::remove(rom); })
                             << QStringLiteral("No such file or directory") << QString();
    QTest::newRow("cut short before the last edited field") << Change([](const fs::path &rom) {
        fs::resize_file(rom, static_cast<std::uintmax_t>(FieldTable[34].firstPosition));
    }) << QStringLiteral("The file is too short") << QStringLiteral("field 35, in the bottom row");
    QTest::newRow("cut to nothing")
        << Change([](const fs::path &rom) { fs::resize_file(rom, 0); })
        << QStringLiteral("it has 0 bytes") << QStringLiteral("field 2, in the top row");
    QTest::newRow("replaced by a directory") << Change([](const fs::path &rom) {
        fs::remove(rom);
        fs::create_directory(rom);
    }) << QStringLiteral("Is a directory") << QString();
    QTest::newRow("replaced by a FIFO") << Change([](const fs::path &rom) {
        fs::remove(rom);
        QCOMPARE(::mkfifo(rom.c_str(), 0600), 0);
    }) << QStringLiteral("The path is not a regular file")
                                        << QString();
    QTest::newRow("replaced by a dangling link") << Change([](const fs::path &rom) {
        fs::remove(rom);
        fs::create_symlink(rom.parent_path() / "moved.smc", rom);
    }) << QStringLiteral("No such file or directory")
                                                 << QString();
}

void Form1FileChangesTest::aChangedFileIsReportedAndNothingIsWritten() {
    QFETCH(const Change, change);
    QFETCH(const QString, what);
    QFETCH(const QString, named);
    LoadedEditor editor;
    const SyntheticRom &rom = editor.rom;
    Form1 &form = editor.form;
    const QStringList &messages = editor.reports.messages;
    const Bytes original = rom.bytes();
    form.OOpen_Click();
    for (const Edit &edit : Edits)
        form.box(romtext::BoxNumber(edit.row))->setText(QString::fromLatin1(edit.text));
    // The image as it was, to put back later: made while the image still stands, so that it
    // cannot reuse the image's file number and pass for the file loaded.
    const std::string back = rom.path() + ".back";
    {
        std::ofstream out(back, std::ios::binary);
        out.write(reinterpret_cast<const char *>(original.data()),
                  static_cast<std::streamsize>(original.size()));
    }

    change(rom.path());
    const FolderState before = stateOf(rom.dir());
    form.Command1_Click();

    QCOMPARE(stateOf(rom.dir()), before);
    if (fs::is_fifo(rom.path())) {
        const int fd = ::open(rom.path().c_str(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        char byte = 0;
        QCOMPARE(::read(fd, &byte, 1), ssize_t{0}); // no writer left, and nothing was written
        ::close(fd);
    }
    QCOMPARE(messages.size(), 1);
    const QString message = messages.front();
    QVERIFY2(message.contains(QString::fromStdString(rom.path())), qPrintable(message));
    QVERIFY2(message.contains(named), qPrintable(message));
    QVERIFY2(message.contains(what), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Nothing was written.")), qPrintable(message));

    // Nothing was lost: with the file back, the same command writes every edit, once the user
    // says to write into what is now another file at the path.
    fs::remove(rom.path());
    fs::rename(back, rom.path());
    editor.answers.answer = widgets::Choice::WriteAnyway;
    form.Command1_Click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(editor.answers.asked.size(), 1U);
    QVERIFY2(editor.answers.asked.front().text.contains(
                 QStringLiteral("Another file has taken the place of")),
             qPrintable(editor.answers.asked.front().text));
    Bytes expected = original;
    for (const Edit &edit : Edits) {
        const auto first = static_cast<std::size_t>(FieldTable[edit.row].firstPosition) - 1;
        const Bytes field =
            encoded(edit.text, static_cast<std::size_t>(romtext::OwnedLastIndex(edit.row)) + 1);
        std::copy(field.begin(), field.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(first));
    }
    QCOMPARE(rom.bytes(), expected);
}

QTEST_MAIN(Form1FileChangesTest)
#include "form1_file_changes_test.moc"

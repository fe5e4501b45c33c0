// The main window's words for what the core reports: where each frame's fields stand, and a whole
// sentence for each kind of failure, naming a field only where the failure is about its bytes.

#include "windows/field_messages.h"

#include "romtext/tests/error_output.h"

#include <QTest>

#include <cerrno>

// Lets a FieldError be stored in a QVariant, which is how the table's column hands it to QFETCH.
Q_DECLARE_METATYPE(romtext::FieldError)

using romtext::FieldError;
using romtext::FieldFailure;

namespace {

// Every error built here has the same path, and no expected sentence contains it. Cases that need
// a size, a limit, a position or an access set it on the result.
FieldError failure(FieldFailure kind, std::optional<std::size_t> row = std::nullopt,
                   int systemError = 0) {
    return romtext::testing::errorOf(kind, "/roms/game.sfc", row, systemError);
}

} // namespace

// Qt Test pairs the two eachFailureIsASentence slots by the _data suffix and runs the plain one
// once for each row of the table. The sentences are compared whole, so a change of wording has to
// be made here too.
class FieldMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsAreNamedByTheirFrame();
    void eachFailureIsASentence_data();
    void eachFailureIsASentence();
};

void FieldMessagesTest::fieldsAreNamedByTheirFrame() {
    // Rows count from 0 and fields from 1, so row 13 is field 14. The rows chosen cover four
    // different places in the window.
    QCOMPARE(windows::fieldPlace(0), QStringLiteral("field 1, in the top row"));
    QCOMPARE(windows::fieldPlace(13), QStringLiteral("field 14, in the Setup frame"));
    QCOMPARE(windows::fieldPlace(23), QStringLiteral("field 24, in the Configuration frame"));
    QCOMPARE(windows::fieldPlace(32), QStringLiteral("field 33, in the bottom row"));
    QCOMPARE(windows::fieldPlaceCapitalized(32), QStringLiteral("Field 33, in the bottom row"));
}

void FieldMessagesTest::eachFailureIsASentence_data() {
    QTest::addColumn<FieldError>("error");
    QTest::addColumn<QString>("said");
    // Row 30 must come out as field 31. Size and position differ by one, so the sentence shows
    // whether they were swapped.
    FieldError tooShort = failure(FieldFailure::TooShort, 30);
    tooShort.fileSize = 312510;
    tooShort.position = 312511;
    FieldError beyondLimit = failure(FieldFailure::FileSizeLimit);
    beyondLimit.limit = 51200;
    beyondLimit.position = 312541;
    // The access is set to Write because the expected sentence says for writing; EISDIR supplies
    // the words after the colon.
    FieldError writing = failure(FieldFailure::CannotOpen, std::nullopt, EISDIR);
    writing.access = romtext::Access::Write;
    QTest::newRow("no image") << failure(FieldFailure::NoImageOpen)
                              << QStringLiteral("No ROM image is open.");
    QTest::newRow("open for writing")
        << writing << QStringLiteral("The file cannot be opened for writing: Is a directory.");
    QTest::newRow("not a regular file") << failure(FieldFailure::NotRegularFile)
                                        << QStringLiteral("The path is not a regular file.");
    QTest::newRow("too short for a field")
        << tooShort
        << QStringLiteral("The file is too short for field 31, in the bottom row: it has 312510 "
                          "bytes, so position 312511 lies past its end.");
    QTest::newRow("file-size limit")
        << beyondLimit
        << QStringLiteral("This program may not write past byte 51200 of a file (its file-size "
                          "limit), so position 312541 lies beyond it.");
    // The reasons expected for an errno are the C library's English texts, so these rows pass only
    // where the system words them the same way.
    QTest::newRow("a field's write")
        << failure(FieldFailure::CannotWrite, 19, EIO)
        << QStringLiteral("Field 20, in the Setup frame, cannot be written: Input/output error. "
                          "Its old bytes are back in place.");
    QTest::newRow("a reader in the way") << failure(FieldFailure::LockedByReader)
                                         << QStringLiteral("Another program is reading the file.");
    QTest::newRow("flush") << failure(FieldFailure::CannotFlush, std::nullopt, ENOSPC)
                           << QStringLiteral("The written fields cannot be put on the disk: No "
                                             "space left on device.");
}

void FieldMessagesTest::eachFailureIsASentence() {
    QFETCH(const FieldError, error);
    QFETCH(const QString, said);
    QCOMPARE(windows::describe(error), said);
}

// Supplies main. The moc file is included after it because a class with Q_OBJECT is declared in
// this source file rather than in a header.
QTEST_MAIN(FieldMessagesTest)
#include "field_messages_test.moc"

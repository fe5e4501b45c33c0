/*
 * Turns a FieldError into English sentences for the user. describe() chooses the sentence by the
 * error's kind and, for the kinds that can concern a single field, by whether the error carries a
 * row; it then fills in the system's reason, the journal's path or the numbers the error holds. A
 * row becomes words through placeOf(), which finds the row's frame in BoxTable and the wording for
 * that frame in Places. The code keeps no state between calls, so the functions can be called in
 * any order.
 */
#include "windows/field_messages.h"

#include "romtext/box_table.h"
#include "romtext/journal.h"
#include "widgets/report.h"

#include <array>
#include <cstring>

namespace windows {

namespace {

// A field's place in each frame, as the middle of a sentence and as its start.
struct Place {
    romtext::Frame frame;
    // Both wordings hold a %1 for the box number, which fieldPlace and fieldPlaceCapitalized fill
    // in.
    const char *inSentence;
    const char *first;
};

// Both forms are written out because they differ in their first letter. The strings are read as
// Latin-1, so they must stay within that character set.
constexpr std::array<Place, 4> Places{{
    {romtext::Frame::Top, "field %1, in the top row", "Field %1, in the top row"},
    {romtext::Frame::Setup, "field %1, in the Setup frame", "Field %1, in the Setup frame"},
    {romtext::Frame::Configuration, "field %1, in the Configuration frame",
     "Field %1, in the Configuration frame"},
    {romtext::Frame::Bottom, "field %1, in the bottom row", "Field %1, in the bottom row"},
}};

const Place &placeOf(std::size_t row) {
    // at() throws std::out_of_range for a row beyond the table, so callers must pass a row that
    // BoxTable has.
    const romtext::Frame frame = romtext::BoxTable.at(row).frame;
    for (const Place &place : Places) {
        if (place.frame == frame)
            return place;
    }
    // Reached only for a frame that has no entry in Places; its fields would be described as being
    // in the top row, so a new frame needs an entry above.
    return Places.front();
}

// The system's text for an errno, or a plain word where it reported none.
QString systemText(int error) {
    // An errno of 0 would otherwise give the system's text for success, which makes no sense after
    // "cannot be closed:". strerror may reuse its buffer on the next call, so the text is
    // converted into a QString at once.
    return error == 0 ? QStringLiteral("no reason given")
                      : QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString fieldPlace(std::size_t row) {
    return QString::fromLatin1(placeOf(row).inSentence).arg(romtext::BoxNumber(row));
}

QString fieldPlaceCapitalized(std::size_t row) {
    return QString::fromLatin1(placeOf(row).first).arg(romtext::BoxNumber(row));
}

QString describe(const romtext::FieldError &error) {
    using romtext::FieldFailure;
    const QString why = systemText(error.systemError);
    // Worked out for every kind of error, though only the journal kinds below use it.
    const QString journal = widgets::shownPath(romtext::JournalPath(error.file));
    // Empty when the error concerns the whole file; the cases that test it then use a sentence
    // without a field, and dereference it only when it is set.
    const auto &row = error.row;
    // There is no default, so a compiler that warns about unhandled enumerators can point out a
    // new FieldFailure that has no sentence here.
    switch (error.kind) {
    case FieldFailure::NoImageOpen:
        return QStringLiteral("No ROM image is open.");
    case FieldFailure::InvalidPosition:
        return row ? QStringLiteral("%1, has no valid position in the file.")
                         .arg(fieldPlaceCapitalized(*row))
                   : QStringLiteral("The positions asked of the file are not valid.");
    case FieldFailure::CannotOpen:
        return error.access == romtext::Access::Read
                   ? QStringLiteral("The file cannot be opened for reading: %1.").arg(why)
                   : QStringLiteral("The file cannot be opened for writing: %1.").arg(why);
    case FieldFailure::CannotStat:
        return QStringLiteral("The file's size cannot be found: %1.").arg(why);
    case FieldFailure::NotRegularFile:
        return QStringLiteral("The path is not a regular file.");
    case FieldFailure::TooShort:
        // Each chained arg() replaces the lowest-numbered marker still left, so the calls must
        // follow the markers' numbers: place, size, position. With 100 bytes and position 120 the
        // sentence ends "it has 100 bytes, so position 120 lies past its end."
        return row ? QStringLiteral("The file is too short for %1: it has %2 bytes, so position "
                                    "%3 lies past its end.")
                         .arg(fieldPlace(*row))
                         .arg(error.fileSize)
                         .arg(error.position)
                   : QStringLiteral("The file is too short: it has %1 bytes, so position %2 lies "
                                    "past its end.")
                         .arg(error.fileSize)
                         .arg(error.position);
    case FieldFailure::FileSizeLimit:
        // Here the limit is %1 and the place %2, so the limit has to be filled in before the
        // place.
        return row ? QStringLiteral("This program may not write past byte %1 of a file (its "
                                    "file-size limit), so %2, which reaches position %3, lies "
                                    "beyond it.")
                         .arg(error.limit)
                         .arg(fieldPlace(*row))
                         .arg(error.position)
                   : QStringLiteral("This program may not write past byte %1 of a file (its "
                                    "file-size limit), so position %2 lies beyond it.")
                         .arg(error.limit)
                         .arg(error.position);
    case FieldFailure::ReplacedMeanwhile:
        return QStringLiteral(
            "Another file has taken the image's place while it was being worked on.");
    case FieldFailure::CannotRead:
        // The two-argument arg() fills both markers in one pass, so a percent sign followed by a
        // digit in the first text is not taken for a marker.
        return row ? QStringLiteral("%1, cannot be read: %2.").arg(fieldPlaceCapitalized(*row), why)
                   : QStringLiteral("The file cannot be read: %1.").arg(why);
    case FieldFailure::CannotWrite:
        return row ? QStringLiteral("%1, cannot be written: %2. Its old bytes are back in place.")
                         .arg(fieldPlaceCapitalized(*row), why)
                   : QStringLiteral("The file cannot be written: %1.").arg(why);
    case FieldFailure::CannotWriteNorRestore:
        return row ? QStringLiteral("%1, cannot be written: %2. Its old bytes could not all be "
                                    "put back.")
                         .arg(fieldPlaceCapitalized(*row), why)
                   : QStringLiteral("The file cannot be written: %1.").arg(why);
    case FieldFailure::CannotLock:
        return QStringLiteral("The file cannot be locked: %1.").arg(why);
    case FieldFailure::LockedByWriter:
        return QStringLiteral("Another program is writing the file.");
    case FieldFailure::LockedByReader:
        return QStringLiteral("Another program is reading the file.");
    case FieldFailure::CannotFlush:
        return QStringLiteral("The written fields cannot be put on the disk: %1.").arg(why);
    case FieldFailure::CannotClose:
        return QStringLiteral("The file cannot be closed: %1.").arg(why);
    case FieldFailure::JournalNotWritten:
        // One pass matters here as well: the journal's path comes from a file name, which may
        // itself contain something like %2.
        return QStringLiteral("The journal %1, which keeps a write whole, cannot be written "
                              "beside the image: %2. File, Save ROM As writes the edits into a "
                              "new image instead.")
            .arg(journal, why);
    case FieldFailure::JournalLeft:
        return QStringLiteral("The journal %1 of an earlier write into the image cannot be "
                              "settled: %2. The image may hold part of that write, and nothing "
                              "is written into it until the journal is settled.")
            .arg(journal, why);
    case FieldFailure::JournalOfRunningWriter:
        // The path goes in last, so no later arg() can replace anything inside it.
        return QStringLiteral("Another program (process %1) is writing into the image: its "
                              "journal %2 stands beside it.")
            .arg(error.process)
            .arg(journal);
    case FieldFailure::JournalNotOfThisImage:
        return QStringLiteral("%1 stands beside the image but is no journal of it. It is left as "
                              "it is, and nothing is written into the image until it is moved "
                              "away.")
            .arg(journal);
    }
    // Reached only when kind holds a value that none of the cases names.
    return QStringLiteral("The file cannot be used.");
}

} // namespace windows

/*
 * Turns the errors and results of making a patch or writing a whole image into sentences for the
 * user. The describe overloads choose a sentence by the kind of error, and the one for a
 * PatchFailure unpacks the variant and hands what it finds to the overload for that type.
 * patchReport and digestsText put longer texts together from finished results, and the two
 * headered functions word the notice and the question about a copier header. Small helpers format
 * the CRCs, offsets, byte counts and errno texts, and no function keeps state between calls.
 */
#include "windows/sharing_messages.h"

#include "windows/field_messages.h"

#include "romtext/box_table.h"
#include "widgets/report.h"

#include <QStringList>

#include <cstring>

namespace windows {

namespace {

// The system's text for an errno, or a plain word where it reported none.
QString systemText(int error) {
    // strerror would describe 0 as a success, which makes no sense as a reason. Its text comes in
    // the locale's encoding, hence fromLocal8Bit.
    return error == 0 ? QStringLiteral("no reason given")
                      : QString::fromLocal8Bit(std::strerror(error));
}

QString crcText(std::uint32_t crc) {
    // Eight digits with leading zeros, so 0x1A2B becomes 00001A2B. arg writes hexadecimal digits
    // in lower case, so toUpper has to come after it.
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

QString hexText(std::uint64_t offset) {
    // Only the digits are put in upper case, so the prefix keeps its small x: 255 gives 0xFF.
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper();
}

// What a failed write left at the file, as a sentence of its own.
QString leftSentence(const romtext::FileError &error) {
    const QString file = widgets::shownPath(error.path);
    switch (error.left) {
    case romtext::FileError::Left::AsItWas:
        return QStringLiteral("%1 is as it was.").arg(file);
    case romtext::FileError::Left::NewFileInPlace:
        return QStringLiteral("A crash now could bring back what was there before.");
    case romtext::FileError::Left::PartWritten:
        return QStringLiteral("%1 may have received part of it.").arg(file);
    }
    return {};
}

QString bytesText(std::uint64_t count) {
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

} // namespace

// The kinds about reading a file or about the choice of its name give one sentence. Those from
// CannotCreate on end with leftSentence, so that the user also learns what state the file is in.
QString describe(const romtext::FileError &error) {
    using Kind = romtext::FileError::Kind;
    const QString file = widgets::shownPath(error.path);
    const QString why = systemText(error.systemError);
    switch (error.kind) {
    case Kind::CannotOpen:
    case Kind::CannotRead:
        return QStringLiteral("%1 cannot be read: %2.").arg(file, why);
    case Kind::IsDirectory:
        return QStringLiteral("%1 is a folder, not a file.").arg(file);
    case Kind::TooLarge:
        return QStringLiteral("%1 holds more than %2 bytes.").arg(file).arg(error.limit);
    case Kind::SameFileAsInput:
        return QStringLiteral("%1 is the same file as %2, which this command reads: choose "
                              "another name.")
            .arg(file, widgets::shownPath(error.input));
    case Kind::NotRegularFile:
        return QStringLiteral("%1 is not a regular file but a pipe, a device or the like.")
            .arg(file);
    case Kind::CannotCreate:
        return QStringLiteral("%1 cannot be made: %2. %3").arg(file, why, leftSentence(error));
    case Kind::CannotKeepOwner:
        return QStringLiteral("The new %1 cannot take the old one's owner (user %2, group %3): "
                              "%4. %5")
            .arg(file)
            .arg(error.owner)
            .arg(error.group)
            .arg(why, leftSentence(error));
    case Kind::CannotKeepMode:
        // The mask drops the file type and keeps the permission, set-ID and sticky bits, shown as
        // at least four octal digits: a mode of 0100644 reads 0644.
        return QStringLiteral("The new %1 cannot take the old one's permissions (%2): %3. %4")
            .arg(file)
            .arg(error.mode & 07777U, 4, 8, QLatin1Char('0'))
            .arg(why, leftSentence(error));
    case Kind::CannotWrite:
        // A write can stop short without setting an errno, so zero gets a reason of its own here
        // instead of systemText's plain words.
        return QStringLiteral("%1 cannot be written: %2. %3")
            .arg(file,
                 error.systemError == 0 ? QStringLiteral("the system would take no more bytes")
                                        : why,
                 leftSentence(error));
    case Kind::CannotFlush:
        return QStringLiteral("%1 cannot be put on the disk: %2. %3")
            .arg(file, why, leftSentence(error));
    case Kind::CannotRename:
        return QStringLiteral("The new %1 cannot be put in place: %2. %3")
            .arg(file, why, leftSentence(error));
    // Unlike in the kinds above, the content is already written under the file's name; what may
    // not last is the folder's entry for it, so the sentence says the good news first.
    case Kind::CannotSyncFolder:
        return QStringLiteral("%1 is written, but its folder's new entry cannot be put on the "
                              "disk: %2. %3")
            .arg(file, why, leftSentence(error));
    }
    // Each kind with a case returns above, so this serves only a value that has none.
    return QStringLiteral("%1 cannot be used.").arg(file);
}

QString describe(const patches::Error &error, const std::string &original,
                 const std::string &edited, const std::string &patch) {
    using patches::ErrorKind;
    using patches::Role;
    // The error carries a role instead of a path, so the path is picked from the three passed in;
    // a role that is neither source nor target counts as the patch.
    const QString file = widgets::shownPath(error.role == Role::Source   ? original
                                            : error.role == Role::Target ? edited
                                                                         : patch);
    // The offset in decimal and hexadecimal, as in: offset 512 (0x200).
    const QString at =
        QStringLiteral("offset %1 (%2)").arg(error.offset).arg(hexText(error.offset));
    switch (error.kind) {
    case ErrorKind::ReadFailed:
        return QStringLiteral("%1 cannot be read at %2: %3.")
            .arg(file, at, systemText(error.systemError));
    case ErrorKind::WriteFailed:
        return QStringLiteral("%1 cannot be written: %2.").arg(file, systemText(error.systemError));
    case ErrorKind::EndedEarly:
        return QStringLiteral("%1 ended at %2 while it was being read: another program has cut "
                              "it short.")
            .arg(file, at);
    // For this kind expectedSize is worded as the size the named file has, not as a size it should
    // have.
    case ErrorKind::TargetTooLarge:
        return QStringLiteral("%1 has %2 bytes, more than a BPS patch of this program takes (at "
                              "most 1 GiB).")
            .arg(file)
            .arg(error.expectedSize);
    // An IPS record has a three-byte offset and a two-byte length, so the furthest end is 0xFFFFFF
    // + 0xFFFF = 0x100FFFE. The length to cut to is three bytes as well, which gives the second
    // limit.
    case ErrorKind::BeyondIps:
        return QStringLiteral("An IPS patch cannot say what changes at %1 of %2: no IPS record "
                              "reaches past offset 16842750 (0x100FFFE), and the length to cut a "
                              "result to is at most 16777215 (0xFFFFFF). A BPS patch can: give "
                              "the patch's name the extension .bps.")
            .arg(at, file);
    case ErrorKind::BadEdit:
        return QStringLiteral("The bytes to lay over %1 overlap or run past its end at %2.")
            .arg(file, at);
    // Listed one by one rather than left to a default, so that a compiler that warns about
    // unhandled enumerators still points out a new kind.
    case ErrorKind::UnknownFormat:
    case ErrorKind::Truncated:
    case ErrorKind::Malformed:
    case ErrorKind::MissingEnd:
    case ErrorKind::PatchDamaged:
    case ErrorKind::WrongImage:
    case ErrorKind::AlreadyPatched:
    case ErrorKind::ReadsOutsideSource:
    case ErrorKind::ReadsOutsideOutput:
    case ErrorKind::WritesPastTarget:
    case ErrorKind::EndsShortOfTarget:
    case ErrorKind::ResultMismatch:
        break; // only applying a patch meets these, which the window does not do
    }
    // Should one of the kinds listed last arrive after all, the user still gets a sentence with
    // the file and the offset.
    return QStringLiteral("%1 cannot be used at %2.").arg(file, at);
}

// The three paths matter only for a patches::Error, which names its file by role; the other two
// alternatives are described without them.
QString describe(const romtext::PatchFailure &failure, const std::string &original,
                 const std::string &edited, const std::string &patch) {
    if (const auto *file = std::get_if<romtext::FileError>(&failure))
        return describe(*file);
    if (const auto *journal = std::get_if<romtext::FieldError>(&failure))
        return windows::describe(*journal);
    // std::get throws when the variant holds something else, so an alternative added to
    // PatchFailure needs a branch of its own above.
    return describe(std::get<patches::Error>(failure), original, edited, patch);
}

// Built line by line: the patch written, the two images with their CRC32, the differing bytes set
// against the fields, and last a caution about an IPS patch that shortens its result.
QString patchReport(const romtext::PatchMade &made, const std::string &original,
                    const std::string &edited, const std::string &patch) {
    const patches::MadePatch &numbers = made.patch;
    const bool ips = numbers.format == patches::PatchFormat::Ips;
    QString text = (ips ? QStringLiteral("Wrote %1, an IPS patch of %2.")
                        : QStringLiteral("Wrote %1, a BPS patch of %2."))
                       .arg(widgets::shownPath(patch), bytesText(numbers.patchSize));
    // All four values go in with one call, so a path that itself holds a percent sign and a digit
    // is not taken for a place marker.
    text += QStringLiteral("\nIt turns the original %1 (CRC32 %2) into %3 (CRC32 %4).")
                .arg(widgets::shownPath(original), crcText(numbers.sourceCrc),
                     widgets::shownPath(edited), crcText(numbers.targetCrc));
    const std::uint64_t differing = numbers.differingBytes;
    const std::uint64_t outside = made.bytesOutsideFields;
    // One field by its place, as the other messages name it; more by their numbers alone.
    QStringList boxes;
    // The row of the last differing field found, counted from 0. It is read only when exactly one
    // field differs, and then it is that field's row.
    std::size_t only = 0;
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        if (made.rows[row]) {
            boxes << QString::number(romtext::BoxNumber(row));
            only = row;
        }
    }
    QString inFields;
    if (boxes.size() == 1) {
        inFields = QStringLiteral("1 field differs: %1.").arg(fieldPlace(only));
    } else if (!boxes.isEmpty()) {
        // takeLast shortens the list, so the count below adds one back. Boxes 3, 7 and 12 leave 3
        // and 7 in the list and give: 3 fields differ: fields 3, 7 and 12.
        const QString last = boxes.takeLast();
        inFields = QStringLiteral("%1 fields differ: fields %2 and %3.")
                       .arg(boxes.size() + 1)
                       .arg(boxes.join(QStringLiteral(", ")), last);
    }
    // No difference at all has to be tested first: inFields is normally empty then too, and the
    // next branch would say that 0 bytes differ. With 5 differing bytes, 2 of them outside, the
    // last branch says: 5 bytes differ, 2 of them outside the fields.
    if (differing == 0)
        text += QStringLiteral("\nNo byte differs: the patch changes nothing.");
    else if (inFields.isEmpty())
        text += differing == 1
                    ? QStringLiteral("\n1 byte differs, in no field.")
                    : QStringLiteral("\n%1 bytes differ, none in a field.").arg(differing);
    else if (outside == 0)
        text += QStringLiteral("\n%1 %2, all in the fields.")
                    .arg(bytesText(differing),
                         differing == 1 ? QStringLiteral("differs") : QStringLiteral("differ")) +
                QStringLiteral("\n") + inFields;
    else
        text += QStringLiteral("\n%1 %2, %3 of them outside the fields.")
                    .arg(bytesText(differing),
                         differing == 1 ? QStringLiteral("differs") : QStringLiteral("differ"))
                    .arg(outside) +
                QStringLiteral("\n") + inFields;
    // The length after the end marker is an extension of IPS; a patcher that ignores it leaves the
    // original's tail on the result.
    if (numbers.ipsTruncates)
        text += QStringLiteral("\nThe open image is shorter than the original, so the patch ends "
                               "with the length to cut the result to, which not every patcher "
                               "reads. A BPS patch says it to every patcher.");
    return text;
}

// The result is HTML, so whatever shows it must treat it as rich text.
QString digestsText(const std::string &path, const patches::SourceDigests &digests) {
    // A table as rich text, so that a long digest keeps its line beside its name at any size of
    // face, and the text copied is the plain names and digests.
    const auto rows = [](const patches::Digests &of) {
        QString table = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
        // The first entry is spelled out as a pair so that the list's type can be deduced; the
        // others then need only braces.
        for (const auto &[name, value] :
             {std::pair{QStringLiteral("Size:"), QStringLiteral("%1 bytes").arg(of.size)},
              {QStringLiteral("CRC32:"), crcText(of.crc32)},
              {QStringLiteral("MD5:"), QString::fromStdString(patches::hexOf(of.md5))},
              {QStringLiteral("SHA-1:"), QString::fromStdString(patches::hexOf(of.sha1))},
              {QStringLiteral("SHA-256:"), QString::fromStdString(patches::hexOf(of.sha256))}})
            table += QStringLiteral("<tr><td>%1&nbsp;</td><td style=\"white-space:nowrap\">%2</td>"
                                    "</tr>")
                         .arg(name, value);
        return table + QStringLiteral("</table>");
    };
    // The path is escaped because a file name may hold < or &, which rich text would read as
    // markup.
    QString text = QStringLiteral("<p>%1</p>%2")
                       .arg(widgets::shownPath(path).toHtmlEscaped(), rows(digests.whole));
    // The same lambda makes the second table, so both list the same entries in the same order and
    // can be compared line by line.
    if (digests.withoutHeader)
        text += QStringLiteral("<p>It is 512 bytes longer than a whole number of KiB, so it most "
                               "likely starts<br>with a 512-byte copier header. Without the "
                               "header, as ROM databases list it:</p>") +
                rows(*digests.withoutHeader);
    return text;
}

// Nothing here checks size: the wording is true only when size leaves 512 on division by 1024, as
// 524800 = 512 * 1024 + 512 does, so the caller must have tested that.
QString headeredNotice(const std::string &path, std::int64_t size) {
    return QStringLiteral("%1 is %2 bytes long, 512 more than a whole number of KiB: it most "
                          "likely starts with a 512-byte copier header, which puts the game's "
                          "texts 512 bytes further on.\nThe boxes show the bytes at the fields' "
                          "positions counted from the file's first byte, and Apply Changes asks "
                          "before writing into it.")
        .arg(widgets::shownPath(path))
        .arg(size);
}

QString headeredQuestion(const std::string &path, std::int64_t size, int fields) {
    const QString what = QStringLiteral("%1 is %2 bytes long, 512 more than a whole number of KiB: "
                                        "it most likely starts with a 512-byte copier header, so "
                                        "its fields may not be where the game keeps its texts.")
                             .arg(widgets::shownPath(path))
                             .arg(size);
    // arg applies to the literal alone, not to what, so the path already placed in what is not
    // searched for markers again.
    return fields == 1
               ? what + QStringLiteral("\nWrite the edited field into it anyway?")
               : what + QStringLiteral("\nWrite the %1 edited fields into it anyway?").arg(fields);
}

} // namespace windows

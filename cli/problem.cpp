/*
 * Puts the results and failures of image, journal, file and patch work into English text for the
 * user. Each Describe overload takes one kind of failure value, picks the wording by its kind or
 * flags, and fills in names, box numbers, offsets, sizes and checksums through small shared
 * helpers. The remaining functions word whole outcomes: a list's problems, a patch made or
 * applied, an image's digests. Nothing is printed or remembered here; apart from one in-place
 * sort, the functions only return strings. Some return a bare clause and some a finished sentence,
 * so a caller has to know which it holds before adding punctuation.
 */
#include "cli/problem.h"

#include "cli/field_list_formats.h"

#include "romtext/journal.h"

#include "romtext/box_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace cli {

// Gives "list.txt:12: box 3: " followed by what is wrong, or leaves the box part out when the
// problem belongs to a line and to no box. The box is printed as stored, without passing through
// BoxNumber, so it must already be the number the user knows and not a row index.
std::string Problem::message() const {
    std::string text = file + ':' + std::to_string(line) + ": ";
    if (box)
        text += "box " + std::to_string(*box) + ": ";
    return text + what;
}

// One conflict is enough to change the whole sentence: with five problems of which two are
// conflicts, it speaks of "2 fields" and leaves the other three unmentioned. Without any conflict
// all the problems are counted.
std::string Summary(const std::vector<Problem> &problems, const std::string &file,
                    const std::string &image) {
    // The count comes back as a signed difference type, while Counted takes a std::size_t, hence
    // the cast.
    const auto conflicts =
        static_cast<std::size_t>(std::ranges::count(problems, true, &Problem::conflict));
    if (conflicts == 0)
        return file + ": " + Counted(problems.size(), "problem") + "; nothing was written to " +
               image;
    return Counted(conflicts, "field") + " of " + image + " changed since " + file +
           " was exported; nothing was written (--overwrite writes the list's " +
           (conflicts == 1 ? "text over it)" : "texts over them)");
}

// The sort is stable, so several problems on one line stay in the order in which they were added.
void SortByLine(std::vector<Problem> &problems) {
    std::ranges::stable_sort(problems, {}, &Problem::line);
}

// The plural is made by adding an "s", so the noun must be one that allows it. Only 1 takes the
// singular: "1 byte", but "0 bytes" and "2 bytes".
std::string Counted(std::size_t number, std::string_view noun) {
    return std::to_string(number) + " " + std::string(noun) + (number == 1 ? "" : "s");
}

namespace {

// The system's words for an errno after a clause that it explains; nothing for none.
std::string because(int systemError) {
    // A later strerror call may overwrite the buffer it returns, so its text is copied into a
    // string at once. The leading ": " lets the result be joined directly to a clause.
    return systemError == 0 ? std::string() : std::string(": ") + std::strerror(systemError);
}

// Takes a row index; BoxNumber turns it into the number shown to the user.
std::string boxOf(std::size_t row) {
    return "box " + std::to_string(romtext::BoxNumber(row));
}

} // namespace

// Returns a clause without a full stop, because callers go on with it: ImageError::message and the
// JournalOutcome overload add their own. A new kind needs its own case, or it falls through to the
// bare sentence after the switch.
std::string Describe(const romtext::FieldError &error) {
    using romtext::FieldFailure;
    const std::string &file = error.file;
    // Empty when no system error was recorded, so the cases can append it without a check.
    const std::string reason = because(error.systemError);
    // A row is present when the failure concerns one box, and absent when it concerns the file or
    // the fields as a whole; several cases word themselves differently for the two.
    const std::optional<std::size_t> &row = error.row;
    switch (error.kind) {
    case FieldFailure::NoImageOpen:
        return "no ROM image was given";
    case FieldFailure::InvalidPosition:
        return row ? boxOf(*row) + " has no valid position in " + file
                   : "the positions asked of " + file + " are not valid";
    case FieldFailure::CannotOpen:
        return (error.access == romtext::Access::Read ? "cannot open " + file + " for reading"
                                                      : "cannot open " + file + " for writing") +
               reason;
    case FieldFailure::CannotStat:
        return "cannot find the size of " + file + reason;
    case FieldFailure::NotRegularFile:
        return file + " is not a regular file";
    case FieldFailure::TooShort:
        return row ? file + " is too short for " + boxOf(*row) + ": it has " +
                         std::to_string(error.fileSize) + " bytes, but the box's field reaches " +
                         "position " + std::to_string(error.position)
                   : file + " is too short: it has " + std::to_string(error.fileSize) +
                         " bytes, but the fields reach position " + std::to_string(error.position);
    // Both numbers are given because this limit belongs to the process and not to the file: limit
    // is where writing must stop, position is how far the field or fields reach.
    case FieldFailure::FileSizeLimit:
        return "this process may not write past byte " + std::to_string(error.limit) +
               " of a file (its file-size limit, ulimit -f), but " +
               (row ? boxOf(*row) + " of " + file + " reaches position "
                    : "the fields of " + file + " reach position ") +
               std::to_string(error.position);
    case FieldFailure::ReplacedMeanwhile:
        return "another file took the place of " + file + " while it was being worked on";
    case FieldFailure::CannotRead:
        return (row ? "cannot read " + boxOf(*row) + " of " + file : "cannot read " + file) +
               reason;
    // This kind promises that the old bytes were restored, and the next one that they were not all
    // restored. The wording depends on the kind alone, so whoever reports the error must choose
    // between them by how the restoring went.
    case FieldFailure::CannotWrite:
        return (row ? "cannot write " + boxOf(*row) + " of " + file : "cannot write " + file) +
               reason + "; its old bytes are back in place";
    case FieldFailure::CannotWriteNorRestore:
        return (row ? "cannot write " + boxOf(*row) + " of " + file : "cannot write " + file) +
               reason + ", and its old bytes could not all be put back";
    case FieldFailure::CannotLock:
        return "cannot lock " + file + reason;
    case FieldFailure::LockedByWriter:
        return "another program is writing " + file;
    case FieldFailure::LockedByReader:
        return "another program is reading " + file;
    case FieldFailure::CannotFlush:
        return "cannot put the changes to " + file + " on the disk" + reason;
    case FieldFailure::CannotClose:
        return "cannot close " + file + reason;
    case FieldFailure::JournalNotWritten:
        return "cannot write the journal " + romtext::JournalPath(file) + " beside " + file +
               reason + " (import -o NEW writes into a new image instead)";
    // The reason stands in the middle here, directly after the clause it explains, since the rest
    // of the sentence tells what the leftover journal means for the image.
    case FieldFailure::JournalLeft:
        return "the journal " + romtext::JournalPath(file) + " of an earlier write into " + file +
               " cannot be settled" + reason + "; the image may hold part of that write, and " +
               "nothing can be written into it until the journal is settled";
    case FieldFailure::JournalOfRunningWriter:
        return "another program (process " + std::to_string(error.process) + ") is writing into " +
               file + ": its journal " + romtext::JournalPath(file) + " stands beside it";
    case FieldFailure::JournalNotOfThisImage:
        return romtext::JournalPath(file) + " stands beside " + file +
               " but is no journal of this image; it is left as it is, and nothing can be " +
               "written into " + file + " until it is moved away";
    }
    // Reached only by a value that none of the cases names; without it the function would run off
    // its end, which is undefined behaviour.
    return "cannot use " + file;
}

// Unlike the FieldError overload, this returns finished sentences, ending with "Nothing was
// written."
std::string Describe(const romtext::ChangedOnDisk &changed) {
    const std::string &file = changed.file;
    std::string what;
    // The first condition that holds decides: a replaced file hides a cut, and a cut hides changed
    // rows. The cut is tested by whether a size is present, not by its value, so a file cut to 0
    // bytes is still reported as cut. The last branch counts the rows, so at least one must be set
    // when the other two conditions do not hold.
    if (changed.replaced)
        what = "another file took the place of " + file + " while it was being imported";
    else if (changed.cutShortTo)
        what = "another program cut " + file + " short to " + std::to_string(*changed.cutShortTo) +
               " bytes while it was being imported";
    else if (changed.rows.count() == 1)
        what = "another program changed a field of " + file + " while it was being imported";
    else
        what = "another program changed " + std::to_string(changed.rows.count()) + " fields of " +
               file + " while it was being imported";
    return what + ". Nothing was written.";
}

std::string ImageError::message() const {
    std::string text = Describe(error) + '.';
    // A failure while reading gets no remark about writing, so this test comes before the two
    // endings that speak of it.
    if (step == Step::Read)
        return text;
    // A kept journal means that some written bytes are still in the image, so the closing "Nothing
    // was written." must not be reached in this case.
    if (journalKept)
        return text +
               " What was written could not all be put back: " + romtext::JournalPath(error.file) +
               " stays beside the image, and the next command on it puts every field back as it "
               "was.";
    return text + " Nothing was written.";
}

// A journal that could not be settled takes precedence over any fields put back. An empty string
// means that there is nothing to tell, so a caller should test for it before printing.
std::string Describe(const romtext::JournalOutcome &outcome, const std::string &image) {
    if (outcome.left)
        return Describe(*outcome.left) + ".";
    if (outcome.restored.none())
        return {};
    std::string boxes;
    // Goes through the rows in ascending order whatever the order of restoring was; rows for boxes
    // 3 and 7 give "box 3, box 7".
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        if (outcome.restored[row])
            boxes += (boxes.empty() ? "" : ", ") + boxOf(row);
    }
    return "an earlier write into " + image + " was cut off before it ended; its fields are as " +
           "they were before it (" + boxes + " put back).";
}

namespace {

// What a failed write left at the file, as a clause of its own.
std::string leftClause(const romtext::FileError &error) {
    using Left = romtext::FileError::Left;
    // The clause has no full stop and is meant to follow a "; ". It is chosen from error.left
    // alone, independently of the kind of failure.
    switch (error.left) {
    case Left::AsItWas:
        return error.path + " is as it was";
    case Left::NewFileInPlace:
        return "a crash now could bring back what was there before";
    case Left::PartWritten:
        return error.path + " may have received part of it";
    }
    return {};
}

// Gives four octal digits, from the shifts 9, 6, 3 and 0. The mask keeps three bits at a time, and
// the file-type bits above them never show: mode 0100644 yields 0, 6, 4, 4, so "0644". The first
// digit holds the set-user, set-group and sticky bits.
std::string permissionBits(mode_t mode) {
    std::string octal;
    for (int shift = 9; shift >= 0; shift -= 3)
        octal += static_cast<char>('0' + ((mode >> static_cast<unsigned int>(shift)) & 7U));
    return octal;
}

} // namespace

// Returns a clause without a full stop. The kinds that can come up once a new file is being made
// or put in place end with leftClause, so the user learns what now stands at the path; failures to
// read and refusals of a file leave it out.
std::string Describe(const romtext::FileError &error) {
    using Kind = romtext::FileError::Kind;
    const std::string &file = error.path;
    const std::string reason = because(error.systemError);
    switch (error.kind) {
    case Kind::CannotOpen:
    case Kind::CannotRead:
        return "cannot read " + file + reason;
    case Kind::IsDirectory:
        return "cannot use " + file + ": it is a directory, not a file";
    case Kind::TooLarge:
        return "cannot read " + file + ": it holds more than " + std::to_string(error.limit) +
               " bytes";
    case Kind::SameFileAsInput:
        return "cannot write " + file + ": it is the same file as " + error.input +
               ", which this command reads; give another file";
    case Kind::CannotCreate:
        return "cannot write " + file + reason + "; " + leftClause(error);
    case Kind::CannotKeepOwner:
        return "cannot write " + file + ": the new file cannot take the old one's owner (user " +
               std::to_string(error.owner) + ", group " + std::to_string(error.group) + ")" +
               reason + "; " + leftClause(error);
    case Kind::CannotKeepMode:
        return "cannot write " + file + ": the new file cannot take the old one's permissions (" +
               permissionBits(error.mode) + ")" + reason + "; " + leftClause(error);
    // A write can stop short without an errno. The reason would then be empty and the clause would
    // explain nothing, so that case has words of its own.
    case Kind::CannotWrite:
        return "cannot write " + file +
               (error.systemError == 0 ? ": the system would take no more bytes" : reason) + "; " +
               leftClause(error);
    case Kind::CannotFlush:
        return "cannot put " + file + " on the disk" + reason + "; " + leftClause(error);
    case Kind::CannotRename:
        return "cannot put the new " + file + " in place" + reason + "; " + leftClause(error);
    case Kind::NotRegularFile:
        return "cannot use " + file + ": it is not a regular file but a pipe, a device or the " +
               "like, and this command reads and writes only regular files";
    // Starts with "wrote" because the file itself is in place by then; only its directory entry is
    // not known to have reached the disk.
    case Kind::CannotSyncFolder:
        return "wrote " + file + ", but cannot put its folder's new entry on the disk" + reason +
               "; " + leftClause(error);
    }
    return "cannot use " + file;
}

} // namespace cli

namespace cli {

namespace {

// An offset into a file, in decimal and in the hexadecimal patch formats count in.
std::string offsetText(std::uint64_t offset) {
    // The longest text is "0x", 16 digits and the closing null, 19 characters, so 24 are enough
    // for any 64-bit offset. Offset 512 becomes "offset 512 (0x200)".
    std::array<char, 24> hex{};
    static_cast<void>(
        std::snprintf(hex.data(), hex.size(), "0x%llX", static_cast<unsigned long long>(offset)));
    return "offset " + std::to_string(offset) + " (" + hex.data() + ")";
}

// The reference points into names, so it is valid only as long as names lives. A role outside the
// enumeration falls back to the patch's name.
const std::string &nameOf(patches::Role role, const PatchNames &names) {
    switch (role) {
    case patches::Role::Source:
        return names.source;
    case patches::Role::Target:
        return names.target;
    case patches::Role::Patch:
        return names.patch;
    case patches::Role::Output:
        return names.output;
    }
    return names.patch;
}

// "the field of box 3", "the fields of boxes 1, 14 and 33".
std::string fieldsOf(const romtext::RowSet &rows) {
    std::vector<std::string> numbers;
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        if (rows[row])
            numbers.push_back(std::to_string(romtext::BoxNumber(row)));
    }
    if (numbers.size() == 1)
        return "the field of box " + numbers.front();
    // At least one row must be set, since front() of an empty vector is undefined. For boxes 1, 14
    // and 33 the list starts as "1", the loop adds ", 14" and stops before the last, and the
    // return adds " and 33". With two boxes the loop does not run.
    std::string list = numbers.front();
    for (std::size_t i = 1; i + 1 < numbers.size(); ++i)
        list += ", " + numbers[i];
    return "the fields of boxes " + list + " and " + numbers.back();
}

std::string imageNamed(const std::string &name, std::uint32_t crc, std::uint64_t size) {
    return name + " (CRC32 " + Crc32Text(crc) + ", " + Counted(size, "byte") + ")";
}

} // namespace

// Returns a clause without a full stop. The size fields change meaning with the kind: for actions
// that reach too far, foundSize is the offset they would reach and expectedSize is the room there
// is, while for WrongImage both are file sizes.
std::string Describe(const patches::Error &error, const PatchNames &names) {
    using patches::ErrorKind;
    const std::string &file = nameOf(error.role, names);
    const std::string &patch = names.patch;
    // These texts are made before the kind is known, so they also exist for kinds that have no use
    // for them; a case should print only those its kind fills in.
    const std::string at = offsetText(error.offset);
    const std::string expected = std::to_string(error.expectedSize);
    const std::string found = std::to_string(error.foundSize);
    switch (error.kind) {
    case ErrorKind::ReadFailed:
        return "cannot read " + file + " at " + at + because(error.systemError);
    case ErrorKind::WriteFailed:
        return "cannot write " + file + because(error.systemError);
    case ErrorKind::EndedEarly:
        return file + " ended at " + at + " while it was being read: another program has cut " +
               "it short";
    case ErrorKind::UnknownFormat:
        return patch + " is not an IPS or BPS patch: it starts with neither PATCH nor BPS1";
    case ErrorKind::Truncated:
        return patch + " is cut short: what starts at " + at + " runs past its end";
    case ErrorKind::Malformed:
        return patch + " is damaged at " + at + ": what stands there is not what its format " +
               "allows";
    case ErrorKind::MissingEnd:
        return patch + " is cut short: it ends at " + at + " without the EOF that ends an IPS " +
               "patch";
    case ErrorKind::PatchDamaged:
        return patch + " is damaged: it says its CRC32 is " + Crc32Text(error.expectedCrc) +
               ", but its bytes have " + Crc32Text(error.foundCrc) + "; download it again";
    // The size is mentioned only when it differs too, as with an image that still has a 512-byte
    // header: "(and 1048576 bytes, where it has 1049088)". With equal sizes the checksums alone
    // tell the images apart.
    case ErrorKind::WrongImage:
        return names.source + " is not the image this patch was made for: its CRC32 is " +
               Crc32Text(error.foundCrc) + ", the patch needs " + Crc32Text(error.expectedCrc) +
               (error.foundSize == error.expectedSize
                    ? std::string()
                    : " (and " + Counted(error.expectedSize, "byte") + ", where it has " + found +
                          ")");
    // Here foundCrc is the checksum of the patch's result and not just any wrong value, which is
    // why this kind is kept apart from WrongImage.
    case ErrorKind::AlreadyPatched:
        return names.source + " is already patched: its CRC32 is " + Crc32Text(error.foundCrc) +
               ", that of the image the patch makes, not " + Crc32Text(error.expectedCrc) +
               ", that of the image it was made for";
    case ErrorKind::ReadsOutsideSource:
        return patch + " is damaged: the action at " + at + " would read up to offset " + found +
               " of " + names.source + ", which has " + Counted(error.expectedSize, "byte");
    case ErrorKind::ReadsOutsideOutput:
        return patch + " is damaged: the action at " + at + " would copy from up to offset " +
               found + " of the result, which holds " + Counted(error.expectedSize, "byte") +
               " by then";
    case ErrorKind::WritesPastTarget:
        return patch + " is damaged: the action at " + at + " would write up to offset " + found +
               " of the result, which it says has " + Counted(error.expectedSize, "byte");
    case ErrorKind::EndsShortOfTarget:
        return patch + " is damaged: its actions end at " + at + " having made " + found +
               " of the " + Counted(error.expectedSize, "byte") + " it says the result has";
    // The role tells two situations apart: for Patch, the size is what the patch declares for its
    // result; for another role, it is the size of a file that a BPS patch was to be made from or
    // to.
    case ErrorKind::TargetTooLarge:
        return error.role == patches::Role::Patch
                   ? patch + " says its result has " + Counted(error.expectedSize, "byte") +
                         ", more than any ROM image (at most 1 GiB), and is refused"
                   : file + " has " + Counted(error.expectedSize, "byte") +
                         ", more than a BPS patch of this program takes (at most 1 GiB)";
    case ErrorKind::ResultMismatch:
        return "applying " + patch + " to " + names.source + " made an image whose CRC32 is " +
               Crc32Text(error.foundCrc) + ", not the " + Crc32Text(error.expectedCrc) +
               " the patch gives: the patch is damaged";
    // An IPS record has a 24-bit offset and a 16-bit length, so the furthest it reaches is
    // 16777215 + 65535 = 16842750. The length to cut to is a 24-bit number as well, hence the
    // lower second limit.
    case ErrorKind::BeyondIps:
        return "an IPS patch cannot say what changes at " + at + " of " + file +
               ": no IPS record reaches past offset 16842750 (0x100FFFE), and the length to cut "
               "a result to is at most 16777215 (0xFFFFFF); a BPS patch can say it (give "
               "--format bps, or an OUT ending in .bps)";
    case ErrorKind::BadEdit:
        return "the fields to write overlap, or run past the end of " + names.source + ", at " + at;
    }
    return "cannot use " + file;
}

// The names are needed only for a patches::Error, which knows files by role; the other two carry
// their own path. The final std::get throws if the variant holds neither of the first two nor a
// patches::Error, so a new alternative needs its own branch before it.
std::string Describe(const romtext::PatchFailure &failure, const PatchNames &names) {
    if (const auto *file = std::get_if<romtext::FileError>(&failure))
        return Describe(*file);
    if (const auto *journal = std::get_if<romtext::FieldError>(&failure))
        return Describe(*journal);
    return Describe(std::get<patches::Error>(failure), names);
}

// The size is not checked here: the caller must have found that it leaves 512 when divided by
// 1024, as 1049088 does. The result is made of finished sentences, including the one that says
// nothing was written.
std::string HeaderedRefusal(const std::string &image, std::uint64_t size, HeaderedUse use) {
    std::string header = image + " is " + std::to_string(size) +
                         " bytes long, 512 more than a whole number of KiB: it most likely "
                         "starts with a 512-byte copier header, which puts the game's "
                         "bytes 512 further on. ";
    // All the uses share one arithmetic: a byte at position P of the bare image stands at P + 512
    // in this file, so anything written at P lands 512 bytes early.
    switch (use) {
    case HeaderedUse::Import:
        return header + "Its fields are read and written at their positions counted from the "
                        "file's first byte, so an import would write the texts 512 bytes before "
                        "the game's own. Nothing was written; give --allow-headered to import "
                        "all the same.";
    case HeaderedUse::Patch:
        return header + "A patch from it takes the fields at their positions counted from the "
                        "file's first byte, so it would write the texts 512 bytes before the "
                        "game's own. No patch was written; give --allow-headered to make it all "
                        "the same.";
    case HeaderedUse::Apply:
        return header + "Patches are most often made for the image without a header; applied to "
                        "this one, every change would land 512 bytes early. Nothing was written; "
                        "give --allow-headered to apply the patch all the same, or apply it to "
                        "the image without its first 512 bytes.";
    }
    return header;
}

// Gives the lines in the order to print them: what was written, where the differing bytes lie, and
// a warning if the patch also has to cut the result.
std::vector<std::string> MadePatchLines(const romtext::PatchMade &made, const PatchNames &names) {
    const patches::MadePatch &patch = made.patch;
    const bool ips = patch.format == patches::PatchFormat::Ips;
    std::vector<std::string> lines{
        "wrote " + names.patch + (ips ? ", an IPS patch of " : ", a BPS patch of ") +
        Counted(patch.patchSize, "byte") + ", from " +
        imageNamed(names.source, patch.sourceCrc, patch.sourceSize) + " to " +
        imageNamed(names.target, patch.targetCrc, patch.targetSize)};
    const std::uint64_t differing = patch.differingBytes;
    const std::uint64_t outside = made.bytesOutsideFields;
    const std::string counted =
        Counted(differing, "byte") + (differing == 1 ? " differs" : " differ");
    // The order of the tests matters, because fieldsOf needs at least one row: the last branch
    // calls it only after none() has been ruled out, and the second relies on made.rows naming the
    // fields in which the bytes differ. With 12 differing bytes and 2 outside, the last branch
    // reports 10 in the fields. The subtraction is unsigned, so outside must not exceed differing.
    if (differing == 0)
        lines.emplace_back("no byte differs: the patch changes nothing");
    else if (outside == 0)
        lines.push_back(counted + (differing == 1 ? ", in " : ", all in ") + fieldsOf(made.rows));
    else if (made.rows.none())
        lines.push_back(counted + (differing == 1 ? ", in no field" : ", none in a field"));
    else
        lines.push_back(counted + ": " + std::to_string(differing - outside) + " in " +
                        fieldsOf(made.rows) + ", and " + std::to_string(outside) +
                        " outside the fields");
    if (patch.ipsTruncates)
        lines.push_back("warning: " + names.target + " is shorter than " + names.source + ", so " +
                        names.patch + " ends with the length to cut the result to, which not " +
                        "every patcher reads; a BPS patch says it to every patcher");
    return lines;
}

std::vector<std::string> AppliedPatchLines(const patches::AppliedPatch &applied,
                                           const PatchNames &names) {
    const std::string wrote =
        "wrote " + names.output + " (" + Counted(applied.resultSize, "byte") + ")";
    // Having both checksums is what marks a patch that could be verified; that takes one line and
    // returns at once. Everything below is worded for IPS, so a format without these checksums
    // would be described as IPS too.
    if (applied.imageCrc && applied.resultCrc)
        return {wrote + ": " + names.source + " is the image the patch was made for (CRC32 " +
                Crc32Text(*applied.imageCrc) + "), and the result has the CRC32 the patch gives (" +
                Crc32Text(*applied.resultCrc) + ")"};
    std::vector<std::string> lines{
        wrote + ": an IPS patch carries no checksums, so nothing showed that " + names.source +
        " is the image it was made for; compare the CRC32 of " + names.output +
        " (varnook-text info " + names.output + ") with the one the patch's notes give"};
    // The size after the cut is the size of the result, so resultSize serves for both.
    if (applied.ipsTruncated)
        lines.push_back("the patch cut the result to " + Counted(applied.resultSize, "byte") +
                        ", as it says after its EOF; not every patcher does that");
    return lines;
}

std::string DigestLines(const patches::SourceDigests &digests) {
    const auto lines = [](const patches::Digests &of, const std::string &suffix) {
        const auto line = [&suffix](const std::string &name, const std::string &value) {
            std::string label = name + suffix;
            // Values start in column 28, or two spaces after a longer label. The longest label
            // now, "SHA-256 without the header", has 26 characters and just fits; a longer one
            // would push its own value out of line. The template argument is given because
            // std::max cannot deduce one type from a std::size_t and an int.
            label.resize(std::max<std::size_t>(label.size() + 2, 28), ' ');
            return label + value + "\n";
        };
        return line("size", std::to_string(of.size) + " bytes") +
               line("CRC32", Crc32Text(of.crc32)) + line("MD5", patches::hexOf(of.md5)) +
               line("SHA-1", patches::hexOf(of.sha1)) + line("SHA-256", patches::hexOf(of.sha256));
    };
    std::string text = lines(digests.whole, "");
    if (const auto &headerless = digests.withoutHeader) {
        // "header" and 22 spaces make the same 28 columns as the labels above; change the two
        // together.
        text += std::string("header") + std::string(22, ' ') +
                "512 bytes, most likely a copier's: the size is 512 more than a whole number of "
                "KiB\n";
        text += lines(*headerless, " without the header");
    }
    return text;
}

// The clause must come without its own full stop, as the FieldError, FileError and patches::Error
// overloads return it. Text that is already finished, such as that of HeaderedRefusal, would end
// up with two.
std::string NothingWritten(const std::string &clause, Unwritten unwritten) {
    return clause +
           (unwritten == Unwritten::Patch ? ". No patch was written." : ". Nothing was written.");
}

// Summary takes over as soon as one problem is a conflict, and its wording is about writing an
// image, so unwritten matters only when there is no conflict.
std::string ListProblems(const std::vector<Problem> &problems, const std::string &file,
                         const std::string &image, Unwritten unwritten) {
    if (std::ranges::any_of(problems, &Problem::conflict))
        return Summary(problems, file, image);
    return file + ": " + Counted(problems.size(), "problem") +
           (unwritten == Unwritten::Patch ? "; no patch was written" : "; nothing was written");
}

// The dry run is tested first, so with no differing field it still says "0 fields would change"
// and does not claim that a copy exists. In a real run without differences the output is
// nevertheless made, as a plain copy of the image.
std::string NewImageDone(const std::string &image, const std::string &output,
                         const std::string &list, std::size_t fields, bool dryRun) {
    const std::string counted = Counted(fields, "field");
    if (dryRun)
        return "dry run: " + counted + " would change in " + output + ", a copy of " + image +
               "; nothing was written";
    if (fields == 0)
        return "no field differs from " + list + "; " + output + " is a copy of " + image;
    return "wrote " + counted + " into " + output + ", a copy of " + image + ", which is as it was";
}

std::string ListedImage(const std::string &list, const std::string &original) {
    return "what " + list + " makes of " + original;
}

std::string OutputFailed() {
    return "cannot write to the output";
}

} // namespace cli

#include "cli/problem.h"

#include "romtext/journal.h"

#include "romtext/box_table.h"

#include <algorithm>
#include <cstring>

namespace cli {

std::string Problem::message() const {
    std::string text = file + ':' + std::to_string(line) + ": ";
    if (box)
        text += "box " + std::to_string(*box) + ": ";
    return text + what;
}

std::string Summary(const std::vector<Problem> &problems, const std::string &file,
                    const std::string &image) {
    const auto conflicts =
        static_cast<std::size_t>(std::ranges::count(problems, true, &Problem::conflict));
    if (conflicts == 0)
        return file + ": " + Counted(problems.size(), "problem") + "; nothing was written to " +
               image;
    return Counted(conflicts, "field") + " of " + image + " changed since " + file +
           " was exported; nothing was written (--overwrite writes the list's " +
           (conflicts == 1 ? "text over it)" : "texts over them)");
}

void SortByLine(std::vector<Problem> &problems) {
    std::ranges::stable_sort(problems, {}, &Problem::line);
}

std::string Counted(std::size_t number, std::string_view noun) {
    return std::to_string(number) + " " + std::string(noun) + (number == 1 ? "" : "s");
}

namespace {

// The system's words for an errno after a clause that it explains; nothing for none.
std::string because(int systemError) {
    return systemError == 0 ? std::string() : std::string(": ") + std::strerror(systemError);
}

std::string boxOf(std::size_t row) {
    return "box " + std::to_string(romtext::BoxNumber(row));
}

} // namespace

std::string Describe(const romtext::FieldError &error) {
    using romtext::FieldFailure;
    const std::string &file = error.file;
    const std::string reason = because(error.systemError);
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
    return "cannot use " + file;
}

std::string Describe(const romtext::ChangedOnDisk &changed) {
    const std::string &file = changed.file;
    std::string what;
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
    if (step == Step::Read)
        return text;
    if (journalKept)
        return text +
               " What was written could not all be put back: " + romtext::JournalPath(error.file) +
               " stays beside the image, and the next command on it puts every field back as it "
               "was.";
    return text + " Nothing was written.";
}

std::string Describe(const romtext::JournalOutcome &outcome, const std::string &image) {
    if (outcome.left)
        return Describe(*outcome.left) + ".";
    if (outcome.restored.none())
        return {};
    std::string boxes;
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

std::string permissionBits(mode_t mode) {
    std::string octal;
    for (int shift = 9; shift >= 0; shift -= 3)
        octal += static_cast<char>('0' + ((mode >> static_cast<unsigned int>(shift)) & 7U));
    return octal;
}

} // namespace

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
    case Kind::CannotWrite:
        return "cannot write " + file +
               (error.systemError == 0 ? ": the system would take no more bytes" : reason) + "; " +
               leftClause(error);
    case Kind::CannotFlush:
        return "cannot put " + file + " on the disk" + reason + "; " + leftClause(error);
    case Kind::CannotRename:
        return "cannot put the new " + file + " in place" + reason + "; " + leftClause(error);
    case Kind::NotRegularFile:
        return "cannot write " + file + ": it is not a regular file, and this command writes " +
               "only a file that it can read back and put in place whole; give a file's name";
    case Kind::CannotSyncFolder:
        return "wrote " + file + ", but cannot put its folder's new entry on the disk" + reason +
               "; " + leftClause(error);
    }
    return "cannot use " + file;
}

} // namespace cli

#include "romtext/field_commands.h"

#include "romtext/journal.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <utility>

namespace romtext {

namespace {

using RowBytes = std::array<std::vector<std::uint8_t>, FieldCount>;

// A failure met at a row's bytes names the row; a failure of the whole image (it does not open,
// is not a regular file, was replaced, is locked) names none, wherever it was met.
[[nodiscard]] FieldError inRow(FieldError error, std::size_t row) {
    switch (error.kind) {
    case FieldFailure::InvalidPosition:
    case FieldFailure::TooShort:
    case FieldFailure::FileSizeLimit:
    case FieldFailure::CannotRead:
    case FieldFailure::CannotWrite:
    case FieldFailure::CannotWriteNorRestore:
        error.row = row;
        break;
    default:
        break;
    }
    return error;
}

[[nodiscard]] std::unexpected<ApplyFailure> failure(FieldError error, bool journalKept = false) {
    return std::unexpected(ApplyFailure(WriteFailure{std::move(error), journalKept}));
}

// The last position of the bytes a row owns.
[[nodiscard]] std::int32_t ownedLastPosition(std::size_t row) {
    return FieldTable.at(row).firstPosition + OwnedLastIndex(row);
}

constexpr std::int32_t TableFirst = FieldTable.front().firstPosition;
constexpr std::int32_t TableLast = FieldTable.back().lastPosition();

// Opens the image for a command over the edited rows, for writing into it or for reading it
// whole, checked for every one of them; the error names the first edited row the file cannot
// take.
[[nodiscard]] std::expected<ImageHold, FieldError>
holdForRows(const ASCIIControl &control, Access access, const RowSet &edited) {
    std::size_t first = 0;
    while (!edited[first])
        ++first;
    std::size_t last = FieldCount - 1;
    while (!edited[last])
        --last;
    auto whole = control.Hold(access, FieldTable[first].firstPosition, ownedLastPosition(last));
    if (whole)
        return whole;
    const FieldFailure kind = whole.error().kind;
    if (kind != FieldFailure::TooShort && kind != FieldFailure::FileSizeLimit)
        return std::unexpected(inRow(std::move(whole.error()), first));
    // One check over the whole span keeps a command to one extra open; only when the file cannot
    // reach it are the rows checked one by one, to name the first whose bytes it cannot take.
    for (std::size_t row = first; row <= last; ++row) {
        if (!edited[row])
            continue;
        if (auto alone =
                control.CheckRom(access, FieldTable[row].firstPosition, ownedLastPosition(row));
            !alone)
            return std::unexpected(inRow(std::move(alone.error()), row));
    }
    return std::unexpected(inRow(std::move(whole.error()), first));
}

// Puts bytes that stand in the file from a position into every row whose field covers them:
// the row that owns them and the neighbour that shares them. A row known only in part (the file
// ended inside it) takes those that fall inside what is known.
void putInRows(RowBytes &rows, std::int32_t position, std::span<const std::uint8_t> bytes) {
    const auto end = position + static_cast<std::int32_t>(bytes.size());
    for (std::size_t row = 0; row < FieldCount; ++row) {
        std::vector<std::uint8_t> &known = rows.at(row);
        const std::int32_t first = FieldTable.at(row).firstPosition;
        const std::int32_t from = std::max(first, position);
        const std::int32_t to = std::min(first + static_cast<std::int32_t>(known.size()), end);
        for (std::int32_t at = from; at < to; ++at) {
            known.at(static_cast<std::size_t>(at - first)) =
                bytes[static_cast<std::size_t>(at - position)];
        }
    }
}

// Every row's bytes out of the span of the whole table read from its first position.
[[nodiscard]] RowBytes rowsOf(const std::vector<std::uint8_t> &span) {
    RowBytes rows;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const auto from = static_cast<std::size_t>(FieldTable.at(row).firstPosition - TableFirst);
        const std::size_t to =
            std::min(from + static_cast<std::size_t>(FieldTable.at(row).byteCount()), span.size());
        if (from < to)
            rows.at(row).assign(span.begin() + static_cast<std::ptrdiff_t>(from),
                                span.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return rows;
}

// The rows whose fields start at the positions.
[[nodiscard]] RowSet rowsAt(const std::vector<std::int32_t> &positions) {
    RowSet rows;
    for (std::size_t row = 0; row < FieldCount; ++row)
        rows[row] =
            std::ranges::find(positions, FieldTable.at(row).firstPosition) != positions.end();
    return rows;
}

// Settles a journal an earlier write left beside the image, before a Load, under an exclusive
// lock of its own. A journal that cannot be settled stays and is said; only a lock that cannot be
// had fails the Load, as its own lock would.
[[nodiscard]] std::expected<JournalOutcome, FieldError>
settleBeforeLoad(const ASCIIControl &control) {
    JournalOutcome outcome;
    auto hold = control.Hold(Access::Write, TableFirst, TableFirst);
    if (!hold) {
        FieldError left = std::move(hold.error());
        left.kind = FieldFailure::JournalLeft;
        outcome.left = std::move(left);
        return outcome;
    }
    if (auto locked = hold->Lock(); !locked)
        return std::unexpected(std::move(locked.error()));
    if (auto settled = SettleJournal(*hold))
        outcome.restored = rowsAt(*settled);
    else
        outcome.left = std::move(settled.error());
    static_cast<void>(hold->Release()); // a Load of its own follows
    return outcome;
}

// Unedited rows whose text in now differs from their text in before.
[[nodiscard]] std::vector<RowText> changedTexts(const RowBytes &before, const RowBytes &now,
                                                const RowSet &edited) {
    std::vector<RowText> changed;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (edited[row])
            continue;
        std::string text = ASCIIControl::DecodeField(now.at(row));
        if (text != ASCIIControl::DecodeField(before.at(row)))
            changed.push_back({row, std::move(text)});
    }
    return changed;
}

// What the image holds now against what this program knows of it: nothing when it is unchanged,
// else what changed. A file only touched has not changed.
[[nodiscard]] std::optional<ChangedOnDisk> changeOf(const ASCIIControl &control,
                                                    const ImageHold &hold, const RowBytes &now,
                                                    std::size_t spanSize,
                                                    const ImageKnowledge &knowledge) {
    ChangedOnDisk changed{control.RomPath(),
                          knowledge.identity && *knowledge.identity != hold.identity(),
                          {},
                          std::nullopt};
    for (std::size_t row = 0; row < FieldCount; ++row) {
        changed.rows[row] = now.at(row) != knowledge.rowBytes.at(row);
        if (now.at(row).size() < knowledge.rowBytes.at(row).size())
            changed.cutShortTo = TableFirst - 1 + static_cast<std::int64_t>(spanSize);
    }
    if (!changed.replaced && changed.rows.none())
        return std::nullopt;
    return changed;
}

// The journal of the edited rows whose bytes change, each over the bytes it owns, and those rows
// in the journal's order.
struct PlannedWrite {
    Journal journal;
    std::vector<std::size_t> rows;
};

[[nodiscard]] PlannedWrite planWrite(const ASCIIControl &control, const ImageHold &hold,
                                     const FieldBoxes &boxes, const RowSet &edited,
                                     const RowBytes &now) {
    FileAccess &files = control.files();
    PlannedWrite plan{{hold.size(), files.bootId(), files.processId(), {}}, {}};
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (!edited[row])
            continue;
        std::vector<std::uint8_t> bytes = OwnedBytesOf(row, *boxes[row]);
        const std::vector<std::uint8_t> &field = now.at(row);
        std::vector<std::uint8_t> old(field.begin(),
                                      field.begin() + static_cast<std::ptrdiff_t>(bytes.size()));
        if (bytes == old)
            continue;
        plan.journal.entries.push_back(
            {FieldTable[row].firstPosition, std::move(old), std::move(bytes)});
        plan.rows.push_back(row);
    }
    return plan;
}

// Writes the planned rows, each through an open of its own, and flushes the image; the first
// failure, naming its row where it met a row's bytes.
[[nodiscard]] std::expected<void, FieldError> writePlanned(const ImageHold &hold,
                                                           const PlannedWrite &plan) {
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const JournalEntry &entry = plan.journal.entries[i];
        if (auto written = hold.WriteOneField(entry.position, entry.newBytes, entry.oldBytes);
            !written)
            return std::unexpected(inRow(std::move(written.error()), plan.rows[i]));
    }
    return hold.Flush();
}

// Brings the report and the knowledge up to what a file of identity holds once the planned rows
// are written into it over now, the rows it held before: the rows written, and the unedited rows
// whose text changed with them.
void learnWritten(WriteReport &report, const PlannedWrite &plan, RowBytes now, const RowSet &edited,
                  FileIdentity identity, ImageKnowledge &knowledge) {
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        putInRows(now, plan.journal.entries[i].position, plan.journal.entries[i].newBytes);
        report.written.set(plan.rows[i]);
    }
    report.changed = changedTexts(knowledge.rowBytes, now, edited);
    knowledge = ImageKnowledge{identity, std::move(now)};
}

} // namespace

std::expected<LoadedImage, FieldError> ReadAllFields(const ASCIIControl &control) {
    LoadedImage loaded;
    if (!control.RomPath().empty() && JournalStands(control.files(), control.RomPath())) {
        auto settled = settleBeforeLoad(control);
        if (!settled)
            return std::unexpected(std::move(settled.error()));
        loaded.journal = std::move(*settled);
    }
    auto hold = control.Hold(Access::Read, FieldTable.front().firstPosition,
                             FieldTable.front().lastPosition());
    if (!hold)
        return std::unexpected(inRow(std::move(hold.error()), 0));
    if (auto locked = hold->Lock(); !locked)
        return std::unexpected(std::move(locked.error()));

    loaded.knowledge.identity = hold->identity();
    loaded.size = hold->size();
    for (std::size_t row = 0; row < FieldCount; ++row) {
        auto bytes = control.ReadBytes(FieldTable[row].firstPosition, FieldTable[row].lastIndex,
                                       hold->identity());
        if (!bytes)
            return std::unexpected(inRow(std::move(bytes.error()), row));
        loaded.texts.at(row) = ASCIIControl::DecodeField(*bytes);
        loaded.knowledge.rowBytes.at(row) = std::move(*bytes);
    }
    if (auto released = hold->Release(); !released)
        return std::unexpected(std::move(released.error()));
    return loaded;
}

std::vector<std::uint8_t> OwnedBytesOf(std::size_t row, SelectableText &box) {
    return ASCIIControl::EncodeField(box, static_cast<std::size_t>(OwnedLastIndex(row)) + 1);
}

std::expected<WriteReport, ApplyFailure>
WriteEditedFields(const ASCIIControl &control, const FieldBoxes &boxes, const RowSet &edited,
                  ImageKnowledge &knowledge, IfChanged ifChanged) {
    WriteReport report;
    // With nothing edited the check still runs over the whole table, so that Apply on a missing
    // or changed file says so instead of reporting nothing.
    auto hold = edited.none() ? control.Hold(Access::Write, TableFirst, TableLast)
                              : holdForRows(control, Access::Write, edited);
    // The knowledge keeps the file's identity even so: a file put at the path later is another
    // file until the user says to write into it.
    if (!hold)
        return failure(std::move(hold.error()));
    if (edited.none()) {
        if (auto released = hold->Release(); !released)
            return failure(std::move(released.error()));
        return report;
    }
    if (auto locked = hold->Lock(); !locked)
        return failure(std::move(locked.error()));
    if (JournalStands(control.files(), control.RomPath())) {
        auto settled = SettleJournal(*hold);
        if (!settled)
            return failure(std::move(settled.error()));
        report.restored = rowsAt(*settled);
    }
    auto span = hold->Read(TableFirst, TableLast);
    if (!span)
        return failure(std::move(span.error()));
    RowBytes now = rowsOf(*span);
    if (ifChanged == IfChanged::Refuse) {
        if (auto changed = changeOf(control, *hold, now, span->size(), knowledge))
            return std::unexpected(ApplyFailure(std::move(*changed)));
    }

    const PlannedWrite plan = planWrite(control, *hold, boxes, edited, now);
    if (!plan.rows.empty()) {
        auto journalFile = JournalFile::Begin(control.files(), control.RomPath(), plan.journal);
        if (!journalFile)
            return failure(std::move(journalFile.error()));
        // The file holds what it held before the command, or will once a kept journal is
        // settled; once every field is on the device, a journal left would be found done.
        if (auto written = writePlanned(*hold, plan); !written) {
            const bool putBack = PutBack(*hold, plan.journal).has_value();
            if (putBack)
                static_cast<void>(journalFile->End());
            knowledge = ImageKnowledge{hold->identity(), std::move(now)};
            return failure(std::move(written.error()), !putBack);
        }
        static_cast<void>(journalFile->End());
    }
    learnWritten(report, plan, std::move(now), edited, hold->identity(), knowledge);
    return report;
}

namespace {

FileError cannotWrite(std::string path, int systemError) {
    FileError error;
    error.kind = FileError::Kind::CannotWrite;
    error.path = std::move(path);
    error.systemError = systemError;
    return error;
}

std::unexpected<SaveAsFailure> saveAsFailure(FieldError error) {
    return std::unexpected(SaveAsFailure(std::move(error)));
}

std::unexpected<SaveAsFailure> saveAsFailure(FileError error) {
    return std::unexpected(SaveAsFailure(std::move(error)));
}

} // namespace

std::expected<void, FieldError> SettleJournalOfReplaced(FileAccess &files,
                                                        const std::string &path) {
    if (!JournalStands(files, path))
        return {};
    ASCIIControl replaced(files);
    replaced.setRomPath(path);
    auto settled = settleBeforeLoad(replaced);
    if (!settled)
        return std::unexpected(std::move(settled.error()));
    if (std::optional<FieldError> &left = settled->left)
        return std::unexpected(std::move(*left));
    return {};
}

std::expected<WriteReport, SaveAsFailure>
WriteEditedFieldsInto(const ASCIIControl &control, const FieldBoxes &boxes, const RowSet &edited,
                      ImageKnowledge &knowledge, IfChanged ifChanged, const std::string &target) {
    WriteReport report;
    if (!control.RomPath().empty() && JournalStands(control.files(), control.RomPath())) {
        auto settled = settleBeforeLoad(control);
        if (!settled)
            return saveAsFailure(std::move(settled.error()));
        if (std::optional<FieldError> &left = settled->left)
            return saveAsFailure(std::move(*left));
        report.restored = settled->restored;
    }
    if (auto settled = SettleJournalOfReplaced(control.files(), target); !settled)
        return saveAsFailure(std::move(settled.error()));
    auto hold = edited.none() ? control.Hold(Access::Read, TableFirst, TableFirst)
                              : holdForRows(control, Access::Read, edited);
    if (!hold)
        return saveAsFailure(std::move(hold.error()));
    if (auto locked = hold->Lock(); !locked)
        return saveAsFailure(std::move(locked.error()));
    auto span = hold->Read(TableFirst, TableLast);
    if (!span)
        return saveAsFailure(std::move(span.error()));
    RowBytes now = rowsOf(*span);
    if (ifChanged == IfChanged::Refuse) {
        if (auto changed = changeOf(control, *hold, now, span->size(), knowledge))
            return std::unexpected(SaveAsFailure(std::move(*changed)));
    }

    FileAccess &files = control.files();
    const std::array<InputFile, 1> open{InputFile{control.RomPath(), hold->identity()}};
    auto made = NewFile::Begin(files, target, open, OtherTargets::Refuse);
    if (!made)
        return saveAsFailure(std::move(made.error()));
    const OpenFile &copy = made->file();
    if (auto copied = CopyBytes(hold->file(), copy, static_cast<std::uint64_t>(hold->size()));
        !copied) {
        // A read that fails is the open image's, which the hold names as every command does.
        if (copied.error().kind == FileError::Kind::CannotRead) {
            FieldError error;
            error.kind = FieldFailure::CannotRead;
            error.file = control.RomPath();
            error.systemError = copied.error().systemError;
            return saveAsFailure(std::move(error));
        }
        return saveAsFailure(std::move(copied.error()));
    }
    // No journal: nobody sees the new file until it is whole.
    const PlannedWrite plan = planWrite(control, *hold, boxes, edited, now);
    for (const JournalEntry &entry : plan.journal.entries) {
        if (auto written =
                WriteAt(copy, static_cast<std::uint64_t>(entry.position - 1), entry.newBytes);
            !written)
            return saveAsFailure(std::move(written.error()));
    }
    struct stat status {};
    if (files.fstat(copy.fd(), &status) != 0)
        return saveAsFailure(cannotWrite(target, errno));
    if (auto committed = made->Commit(); !committed)
        return saveAsFailure(std::move(committed.error()));
    learnWritten(report, plan, std::move(now), edited, IdentityOf(status), knowledge);
    return report;
}

} // namespace romtext

#pragma once

#include "romtext/ascii_control.h"
#include "romtext/field_error.h"
#include "romtext/file_access.h"
#include "romtext/file_toolkit.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The rollback journal of a command that writes fields into an image: written and flushed beside
// the image before the first field byte and removed once every field is written and flushed, so
// that a command cut off anywhere (killed, a full disk, a failing write) leaves the image either
// as it was or as the command meant it, once it is opened again. It exists only while a write is
// under way, or after one was cut off.

namespace romtext {

// One field a command writes: where its bytes start (1-based), what they were and what they are to
// be, of the same length.
struct JournalEntry {
    std::int32_t position = 0;
    std::vector<std::uint8_t> oldBytes;
    std::vector<std::uint8_t> newBytes;

    bool operator==(const JournalEntry &) const = default;
};

// Everything a journal records: the image's length, the process that writes (the boot it runs in
// and its process id, so that a later command tells a writer still running from one that is
// gone) and the fields, in ascending order of position, none overlapping another.
struct Journal {
    std::int64_t imageSize = 0;
    std::string bootId;
    std::int64_t writer = 0;
    std::vector<JournalEntry> entries;

    bool operator==(const Journal &) const = default;
};

// The most bytes a journal of this program takes: every field of the table twice over, with room
// to spare. A larger file at a journal's name is none of this program's.
inline constexpr std::size_t JournalSizeLimit = std::size_t{64} * 1024;

// The path of the journal of the image at imagePath: a hidden file beside it, named after it
// ("roms/game.sfc" has "roms/.game.sfc.varnook-journal").
[[nodiscard]] std::string JournalPath(std::string_view imagePath);

// The folder a journal's name stands in, as the folder's flush opens it.
[[nodiscard]] std::string JournalFolder(std::string_view imagePath);

// The journal as its file holds it: a fixed heading, the numbers in little-endian order, and a
// CRC32 over everything before it, so that a journal cut short or damaged shows.
[[nodiscard]] std::vector<std::uint8_t> EncodeJournal(const Journal &journal);

// The journal a file holds; nothing when it is damaged or cut short (its checksum fails), is not
// a journal of this program, or its entries are out of order, overlap or differ in length.
[[nodiscard]] std::optional<Journal> DecodeJournal(std::span<const std::uint8_t> bytes);

// The journal of one command's write, standing beside the image from Begin to End. A command cut
// off before End leaves it for the next command to settle (see SettleJournal).
class JournalFile {
public:
    // Makes the journal beside the image at imagePath (a new file: one already there is another
    // command's), writes it whole and puts it and its name on the device, so that no field is
    // touched before it could be rolled back. Fails with JournalNotWritten and the system's errno
    // (ENOSPC on a full disk, EROFS, EEXIST), having removed whatever it made.
    [[nodiscard]] static std::expected<JournalFile, FieldError>
    Begin(FileAccess &files, const std::string &imagePath, const Journal &journal);

    // Removes the journal and puts its removal on the device: the command's write is then done.
    // Fails with JournalLeft and the system's errno when the journal stays, which the next
    // command finds done and removes.
    [[nodiscard]] std::expected<void, FieldError> End();

private:
    JournalFile(FileAccess &files, std::string imagePath, OpenFile folder);

    FileAccess &m_files;
    std::string m_imagePath;
    OpenFile m_folder; // open from Begin to End, for the two flushes of its names
};

// Puts every field of the journal back to its old bytes through the hold's descriptor and flushes
// the image. Fails with the write's or the flush's error.
[[nodiscard]] std::expected<void, FieldError> PutBack(const ImageHold &hold,
                                                      const Journal &journal);

// Whether something stands at the journal's name beside the image at imagePath: an earlier
// write's journal, most likely, which SettleJournal looks at. A name that cannot be looked at for
// another reason than its absence counts as standing, so that SettleJournal says why.
[[nodiscard]] bool JournalStands(FileAccess &files, const std::string &imagePath);

// Settles the journal an earlier command left beside the image that hold has open for writing,
// under the hold's exclusive lock, and gives the positions of the fields it put back; none when
// there was nothing to put back:
// - no journal, or one cut off while it was being written (its checksum fails: no field was
//   touched yet), which is removed;
// - every field of the journal holds its new bytes: the write was done, and the journal is
//   removed;
// - otherwise every field gets its old bytes back, the image is flushed, then the journal is
//   removed.
// Touches nothing and fails with JournalOfRunningWriter when the journal's writer still runs (in
// this boot, another process than this one), or with JournalNotOfThisImage when the image's
// length is not the journal's, or any byte of a field it lists is neither its old nor its new
// one. Fails with JournalLeft and the system's errno when the journal cannot be read, the old
// bytes cannot be put back and flushed, or the journal cannot be removed; it then stays for the
// next command.
[[nodiscard]] std::expected<std::vector<std::int32_t>, FieldError>
SettleJournal(const ImageHold &hold);

} // namespace romtext

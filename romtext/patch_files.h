#pragma once

#include "romtext/edit_session.h"
#include "romtext/field_commands.h"
#include "romtext/file_access.h"
#include "romtext/file_toolkit.h"

#include "patches/apply_patch.h"
#include "patches/digests.h"
#include "patches/error.h"
#include "patches/make_patch.h"
#include "patches/patch_format.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>

// Patches and digests over files, for the window and the command-line tool: every file opened,
// read and written through the file-access seam, streamed through the patch library's buffers,
// and every file made appear whole or not at all through the new-file writer.

namespace romtext {

// Why a patch could not be made or applied, or a dump not named: a file that did not open, could
// not be read or could not be written whole (a FileError naming it, and saying what a target
// holds now), or what the patch library found (a patches::Error, whose role says which file: the
// caller knows their names), or, for an image to be written, a FieldError of the journal beside
// it that could not be settled. After any, the file to be written is as it was unless the
// FileError's left says otherwise.
using PatchFailure = std::variant<FileError, patches::Error, FieldError>;

// What making a patch file did: what the library reports, and where the differing bytes lie.
struct PatchMade {
    patches::MadePatch patch;
    RowSet rows;                          // the rows whose field holds a differing byte
    std::uint64_t bytesOutsideFields = 0; // differing bytes in no field
};

// Writes to out the patch in format that turns the file at source into the file at target,
// reading each once, front to back, and writing the patch as it goes; out appears whole or not at
// all, and may be a pipe, which then takes it as it is made. Fails with a FileError: CannotOpen,
// CannotRead, IsDirectory or NotRegularFile of either image, SameFileAsInput when out is one of
// them (under any name or link), or any of NewFile's of out; or with a patches::Error that
// makePatch gives (ReadFailed and EndedEarly of the Source or Target, TargetTooLarge, BeyondIps).
[[nodiscard]] std::expected<PatchMade, PatchFailure>
MakePatchFile(FileAccess &files, patches::PatchFormat format, const std::string &source,
              const std::string &target, const std::string &out);

// The same with, as the target, the file at source with writes laid over it: the image those
// writes would make of it, which is never written. Fails as MakePatchFile does, and with BadEdit
// (of the Target) when a write runs past the file's end or overlaps another.
[[nodiscard]] std::expected<PatchMade, PatchFailure>
MakePatchOfWrites(FileAccess &files, patches::PatchFormat format, const std::string &source,
                  std::span<const FieldWrite> writes, const std::string &out);

// Applies the patch at patch to the image at image into a new file at out, never into the image:
// every check of the library first (see patches::applyPatch), then the result written into the
// new file, whose length is checked against the result's before it takes out's name. out appears
// whole or not at all, and must be a regular file of its own or none. Fails with a FileError:
// CannotOpen, CannotRead, IsDirectory or NotRegularFile of the image or the patch,
// SameFileAsInput when out is one of them, or any of NewFile's of out (NotRegularFile among
// them); or with any patches::Error applyPatch gives; or with a FieldError when a journal of a
// write cut off in the file out replaces cannot be settled (see SettleJournalOfReplaced); out as
// it was after any.
[[nodiscard]] std::expected<patches::AppliedPatch, PatchFailure>
ApplyPatchFile(FileAccess &files, const std::string &image, const std::string &patch,
               const std::string &out);

// The size, CRC32, MD5, SHA-1 and SHA-256 of the file at path in one read; for an image that
// looks headered (see LooksHeadered) also those without its first CopierHeaderSize bytes. Fails
// with a FileError (CannotOpen, CannotRead, IsDirectory, NotRegularFile) or a patches::Error
// (ReadFailed or EndedEarly of the Source).
[[nodiscard]] std::expected<patches::SourceDigests, PatchFailure>
ImageDigests(FileAccess &files, const std::string &path);

} // namespace romtext

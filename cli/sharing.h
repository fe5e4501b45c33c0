#pragma once

#include "cli/import.h"

#include "romtext/file_access.h"
#include "romtext/file_toolkit.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The commands that share a translation: an import into a new image, making and applying IPS and
// BPS patches, the digests that name a dump and the game's code as a table file. Each reports
// what it did or why not on the console's err, data on its out, and gives the exit status.

namespace cli {

// Where a command's words go, and the file access it reads and writes through.
struct Console {
    std::ostream &out;
    std::ostream &err;
    romtext::FileAccess &files;
};

// What messages call the field list "-" names.
inline constexpr std::string_view StandardInput = "standard input";

// The whole of a field list, or why it cannot be read; "-" is standard input. A list larger than
// any field list can be (16 MiB) is refused as TooLarge.
[[nodiscard]] std::expected<std::string, romtext::FileError>
ReadListFile(romtext::FileAccess &files, const std::string &path);

// The length of the image at path when it looks headered (see romtext::LooksHeadered); nothing
// when it does not, or when the file cannot be looked at, which the command's own read then says.
[[nodiscard]] std::optional<std::uint64_t> HeaderedSize(romtext::FileAccess &files,
                                                        const std::string &path);

// The characters an import wrote as their likenesses, one line each on err; then the rows it
// changes, and those it left alone that read differently now, one line each on out (see
// ChangeLine).
void PrintChanges(std::ostream &out, const ImportReport &report);
void PrintTransliterated(std::ostream &err, const ImportReport &report);

// import IMAGE FILE -o NEW: the list's texts written into a new image at output, a copy of the
// image, which stays as it was (see romtext::EditSession::SaveAs); a dry run writes nothing.
// contents is the list, file its name in messages.
[[nodiscard]] int ImportIntoNewImage(const Console &console, const std::string &image,
                                     const std::string &file, std::string_view contents,
                                     const std::string &output, bool dryRun,
                                     const ImportOptions &options);

struct PatchRequest {
    std::string original;
    std::string second; // the edited image, or a field list (see IsFieldList)
    std::string output;
    std::optional<std::string> format; // "ips" or "bps"; else output's extension, else BPS
    bool allowHeadered = false;
    ImportOptions import; // how a field list's texts are taken
};

// Whether patch's second file is a field list rather than an image: "-" (standard input) or a
// name ending in .csv, .po or .json is a list and one ending in .smc, .sfc or .fic an image, in
// any letter case; any other file is a list when it is not empty, is no larger than a list can be
// and holds no byte 0x00 in its first 64 KiB, as every ROM image does. Fails when the file cannot
// be read.
[[nodiscard]] std::expected<bool, romtext::FileError> IsFieldList(romtext::FileAccess &files,
                                                                  const std::string &path);

// patch ORIGINAL EDITED -o OUT, and patch ORIGINAL LIST -o OUT: the patch that turns the original
// into the edited image, or the one that importing the list into the original would make, with
// every check of import and no image written.
[[nodiscard]] int MakePatch(const Console &console, const PatchRequest &request);

// apply IMAGE PATCH -o NEW: the patch's result in a new file, never in the image.
[[nodiscard]] int ApplyPatch(const Console &console, const std::string &image,
                             const std::string &patch, const std::string &output,
                             bool allowHeadered);

// info IMAGE: the image's size, CRC32, MD5, SHA-1 and SHA-256, and for a headered one the same
// without its header.
[[nodiscard]] int ShowDigests(const Console &console, const std::string &image);

// table: each character of the game's code as a hex editor's table file gives it, "HH=c", by
// byte.
[[nodiscard]] int PrintCodeTable(const Console &console);

} // namespace cli

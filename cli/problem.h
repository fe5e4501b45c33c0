#pragma once

#include "romtext/field_commands.h"
#include "romtext/field_error.h"
#include "romtext/file_toolkit.h"
#include "romtext/patch_files.h"

#include "patches/apply_patch.h"
#include "patches/digests.h"
#include "patches/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the tool reports when its work fails: a problem at a line of a file the user gave, an
// image that could not be read or written, or another file that could not.

namespace cli {

// One thing wrong in a field list, where it stands and, when it belongs to one, which box.
struct Problem {
    std::string file;       // the file as the user named it
    std::size_t line;       // 1-based
    std::optional<int> box; // the box the problem belongs to, if any
    std::string what;       // what is wrong, in words, lower case, no full stop
    // A field the image changed since the list was exported, which the list would write over.
    bool conflict = false;

    // "game.csv:12: box 7: what is wrong", or without the box part when it belongs to none.
    [[nodiscard]] std::string message() const;
};

// The clause that closes the problems of a field list that kept a command from writing into
// image: "game.csv: 2 problems; nothing was written to game.sfc", or where fields conflict, "2
// fields of game.sfc changed since game.csv was exported; nothing was written (--overwrite writes
// the list's texts over them)".
[[nodiscard]] std::string Summary(const std::vector<Problem> &problems, const std::string &file,
                                  const std::string &image);

// The problems in line order, ties kept as found.
void SortByLine(std::vector<Problem> &problems);

// A count and its noun, as messages give them: "1 field", "3 fields".
[[nodiscard]] std::string Counted(std::size_t number, std::string_view noun);

// What went wrong with an image, as the tool words it: one clause in lower case without a full
// stop, naming the file as the user gave it and, for a problem of one field's bytes, its box:
// "cannot write box 33 of game.sfc: Input/output error; its old bytes are back in place",
// "game.sfc is not a regular file".
[[nodiscard]] std::string Describe(const romtext::FieldError &error);

// An image another program changed between a command's read and its write, so that nothing was
// written, as the tool words it: "another program changed 2 fields of game.sfc while it was being
// imported. Nothing was written."
[[nodiscard]] std::string Describe(const romtext::ChangedOnDisk &changed);

// A file other than an image that the tool could not read or write whole (a field list, an
// export), as one clause in lower case without a full stop that names the file as the user gave
// it, says what failed and, for a write, what the file holds now: "cannot write game.csv: No
// space left on device; game.csv is as it was".
[[nodiscard]] std::string Describe(const romtext::FileError &error);

// An image the command could not read, or could not write its changes to.
struct ImageError {
    enum class Step { Read, Write };
    Step step = Step::Read;
    romtext::FieldError error;
    // For a write: what it wrote could not all be put back, and its journal stays beside the
    // image (see romtext::WriteFailure).
    bool journalKept = false;

    // Describe's clause, and for a write what became of the changes: "... Nothing was written."
    [[nodiscard]] std::string message() const;
};

// What became of a journal an earlier write left beside an image, as the tool says it before
// the command's own words: a line naming the boxes put back, or why the journal stays; nothing
// when there was none.
[[nodiscard]] std::string Describe(const romtext::JournalOutcome &outcome,
                                   const std::string &image);

// The files a patch's roles stand for, as the user named them, for the words of its errors.
struct PatchNames {
    std::string source; // the image a patch is made from, or applied to
    std::string
        target; // the image a patch is made to: a file, or what a field list makes of source
    std::string patch;
    std::string output; // the new file a patch's result goes into
};

// What the patch library found, as one clause in lower case without a full stop that names the
// file it is about: "game.sfc is not the image this patch was made for: its CRC32 is 1A2B3C4D,
// the patch needs 5E6F7A8B", "game.bps is cut short: what starts at byte 40 runs past its end".
[[nodiscard]] std::string Describe(const patches::Error &error, const PatchNames &names);

// A command over patch files that failed: the toolkit's clause or the library's.
[[nodiscard]] std::string Describe(const romtext::PatchFailure &failure, const PatchNames &names);

// Why a command refuses an image that looks headered, whole sentences naming the option that
// writes anyway: what the command would do wrong, given as the clause "importing game.csv would
// write ..." completes it.
enum class HeaderedUse { Import, Patch, Apply };
[[nodiscard]] std::string HeaderedRefusal(const std::string &image, std::uint64_t size,
                                          HeaderedUse use);

// What a command that writes one new file, an image or a patch, did not write after a failure.
enum class Unwritten { Image, Patch };

// A failure's clause as a whole message, then that nothing was written: "... . Nothing was
// written.", "... . No patch was written."
[[nodiscard]] std::string NothingWritten(const std::string &clause, Unwritten unwritten);

// The last line about a field list whose problems stop a command that reads image: "game.csv: 2
// problems; nothing was written", "...; no patch was written", or for fields that conflict, as
// Summary says it.
[[nodiscard]] std::string ListProblems(const std::vector<Problem> &problems,
                                       const std::string &file, const std::string &image,
                                       Unwritten unwritten);

// What an import into a new image did, or for a dry run would do: the fields written into
// output, a copy of image, which is as it was.
[[nodiscard]] std::string NewImageDone(const std::string &image, const std::string &output,
                                       const std::string &list, std::size_t fields, bool dryRun);

// The name a patch's target goes by when a field list makes it of the original.
[[nodiscard]] std::string ListedImage(const std::string &list, const std::string &original);

// Standard output would not take what a command printed.
[[nodiscard]] std::string OutputFailed();

// What making a patch wrote, as messages of a line each without its end: the patch, its format
// and size, the two images with their CRC32s, and where the bytes that differ lie; for an IPS
// patch that says a length after its end, a warning that not every patcher reads it.
[[nodiscard]] std::vector<std::string> MadePatchLines(const romtext::PatchMade &made,
                                                      const PatchNames &names);

// What applying a patch wrote, as messages of a line each: the new file, and what was checked,
// or for IPS that nothing could be.
[[nodiscard]] std::vector<std::string> AppliedPatchLines(const patches::AppliedPatch &applied,
                                                         const PatchNames &names);

// The digests of an image, one to a line as ROM databases give them (the size in bytes, CRC32
// upper-case, the hashes lower-case), and for a headered one the header and the same without it.
[[nodiscard]] std::string DigestLines(const patches::SourceDigests &digests);

} // namespace cli

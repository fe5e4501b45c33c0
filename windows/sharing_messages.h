#pragma once

#include "romtext/file_toolkit.h"
#include "romtext/patch_files.h"

#include "patches/digests.h"
#include "patches/error.h"

#include <QString>

#include <cstdint>
#include <string>

// The main window's words for sharing a translation: a new image's or a patch's file that could
// not be made, what the patch library found, what a patch holds, the digests that name a dump and
// the copier header an image most likely carries. Each a whole sentence or more.

namespace windows {

// What went wrong with a whole file, naming it first: "translated.sfc cannot be written: No space
// left on device. translated.sfc is as it was."
[[nodiscard]] QString describe(const romtext::FileError &error);

// What the patch library found while making a patch from original to edited, naming the file it
// is about.
[[nodiscard]] QString describe(const patches::Error &error, const std::string &original,
                               const std::string &edited, const std::string &patch);

// Either of the two above.
[[nodiscard]] QString describe(const romtext::PatchFailure &failure, const std::string &original,
                               const std::string &edited, const std::string &patch);

// What Create Patch wrote: the patch's file, format and size, the original's CRC32 and the open
// image's, the fields and bytes that differ, and for IPS with a length after its end that not
// every patcher reads it.
[[nodiscard]] QString patchReport(const romtext::PatchMade &made, const std::string &original,
                                  const std::string &edited, const std::string &patch);

// The digests of the image at path, one to a line as ROM databases give them, and for a headered
// one the header and the same without it.
[[nodiscard]] QString digestsText(const std::string &path, const patches::SourceDigests &digests);

// What Load says of an image that looks headered, once, and what Apply and Save ROM As ask before
// writing into one.
[[nodiscard]] QString headeredNotice(const std::string &path, std::int64_t size);
[[nodiscard]] QString headeredQuestion(const std::string &path, std::int64_t size, int fields);

} // namespace windows

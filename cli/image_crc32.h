#pragma once

#include "cli/field_list.h"

#include "romtext/field_error.h"
#include "romtext/file_access.h"

#include <expected>
#include <string>

// The image an export records: its size and its CRC32, the checksum by which ROM images are
// commonly told apart.

namespace cli {

// The length and CRC32 (the one of zlib, ZIP and PNG) of every byte of the file at path, read
// through files in chunks of a fixed size. Fails, naming no row, with CannotOpen when the file
// does not open for reading and CannotRead when a read fails.
[[nodiscard]] std::expected<ImageRecord, romtext::FieldError>
ImageSizeAndCrc32(romtext::FileAccess &files, const std::string &path);

} // namespace cli

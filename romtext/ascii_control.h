#pragma once

#include "romtext/field_error.h"
#include "romtext/file_access.h"
#include "romtext/selectable_text.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace romtext {

// How a ROM image is opened.
enum class Access { Read, Write };

// Moves single fields between the ROM image named by RomPath and the editor. Every call opens the
// file, does its work and closes it before it returns: no descriptor outlives a call, and there is
// no copy of the image in memory. Nothing here throws.
class ASCIIControl {
public:
    explicit ASCIIControl(FileAccess &files = SystemFileAccess());

    // The full path of the chosen ROM image; empty until one is chosen.
    [[nodiscard]] const std::string &RomPath() const { return m_romPath; }
    void setRomPath(std::string path) { m_romPath = std::move(path); }

    // The byte of the one character in ch, or nothing when ch is not exactly one character of
    // the code table (empty, longer, or any other character). Case-sensitive.
    [[nodiscard]] static std::optional<std::uint8_t> EncodeChar(std::string_view ch);

    // The one-character text of a byte of the code table, or the empty text for any other byte.
    [[nodiscard]] static std::string_view DecodeByte(std::uint8_t byte);

    // The decoded text of the field covering positions firstPosition to firstPosition + lastIndex;
    // a byte outside the code table adds nothing. Fails, giving no text, when no ROM is chosen,
    // the path is not a regular file that opens for reading, the file ends before the field does,
    // or the read fails.
    [[nodiscard]] std::expected<std::string, FieldError> ReadField(std::int32_t firstPosition,
                                                                   std::int16_t lastIndex) const;

    // The same field's bytes as the file holds them, those outside the code table included, for a
    // caller that must show or compare what the text drops. Fails as ReadField does.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, FieldError>
    ReadBytes(std::int32_t firstPosition, std::int16_t lastIndex) const;

    // Writes the field from the box's text, one byte per character taken through the box's
    // selection: the text's characters encoded, 0x00 for a character the code table lacks and for
    // every position past the end of the text. Leaves the selection where the last character was
    // taken. Fails before writing any byte when no ROM is chosen, the path is not a regular file
    // that opens for reading and writing, the file ends before the field does, or the process's
    // file-size limit (ulimit -f) stops short of the field's end; never creates or resizes a file.
    // A write that fails part-way puts the field's old bytes back where the file still takes them,
    // and the error says whether that worked.
    [[nodiscard]] std::expected<void, FieldError>
    WriteField(std::int32_t firstPosition, std::int16_t lastIndex, SelectableText &box) const;

    // Checks, writing nothing, that the ROM image opens for the given access, is a regular file and
    // holds every position up to lastPosition, and for writing that the file-size limit reaches
    // that far, so that a command over many fields can fail before its first byte. The error names
    // firstPosition as the field.
    [[nodiscard]] std::expected<void, FieldError>
    CheckRom(Access access, std::int32_t firstPosition, std::int32_t lastPosition) const;

private:
    FileAccess &m_files;
    std::string m_romPath;
};

} // namespace romtext

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace romtext {

// Why a field could not be read or written: the file, the field, what failed and, where the
// system reported it, the system's own error text.
struct FieldError {
    std::string file;               // empty when no ROM image has been chosen
    std::int32_t firstPosition;     // the failing field's first position
    std::string what;               // what failed, in words: "cannot open the file", ...
    std::string systemText;         // the system's error text, empty when the system reported none
    std::optional<std::size_t> row; // the table row whose bytes failed, when a command over the
                                    // table knows it; a single field's call leaves it empty

    // The error as a sentence for the user, without the file, which each caller names in its own
    // words: "Field 33, in the bottom row: cannot write the field: Input/output error." With no
    // row it says only what failed.
    [[nodiscard]] std::string message() const;
};

} // namespace romtext

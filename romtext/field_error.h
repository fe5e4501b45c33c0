#pragma once

#include <cstdint>
#include <string>

namespace romtext {

// Why one field could not be read or written: the file, the field's first position, what failed
// and, where the system reported it, the system's own error text.
struct FieldError {
    std::string file;           // empty when no ROM image has been chosen
    std::int32_t firstPosition; // the failing field's first position
    std::string what;           // what failed, in words: "cannot open the file", ...
    std::string systemText;     // the system's error text, empty when the system reported none

    // One line for the user, for instance
    // "/roms/game.smc: field at position 311905: cannot open the file: No such file or directory".
    [[nodiscard]] std::string message() const;
};

} // namespace romtext

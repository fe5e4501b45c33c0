#pragma once

#include <cstddef>
#include <cstdint>

// The boundary between the tool and the module that holds its ICU transliteration, which the tool
// loads only for a text that holds a character the game's code lacks: ICU and the C++ library it
// needs are large, and would cost every command their loading otherwise. Nothing of C++ crosses
// it, no class, no exception, no memory one side allocates and the other frees: the tool links a
// copy of the C++ library of its own, and the module, through ICU, the system's.

namespace cli {

// The version of the table below; a module of another version is not this program's.
inline constexpr unsigned TransliterationVersion = 1;

// The name of the module's one entry point, a function of C linkage that takes nothing and gives
// the module's table.
inline constexpr const char *TransliterationEntry = "varnook_transliteration";

extern "C" {

// What the module does, through ICU. Texts are valid UTF-8 of the size given. No function throws
// or fails but by its result.
struct TransliterationModule {
    unsigned version;
    // 1 when ICU has rules of that name, in any case ("de-ascii" for "de-ASCII"), else 0.
    int (*hasRules)(const char *name);
    // 1 when the code point is a combining mark (non-spacing, enclosing or spacing), else 0.
    int (*isMark)(std::uint32_t code);
    // What the rules of that name ("Latin-ASCII", "de-ASCII", "Any-Latin; Latin-ASCII") write
    // for the character of text at offset, length bytes long, seen in the text around it, as a
    // text of the module's own that the caller hands back to release; NULL when ICU cannot make
    // the rules or fails.
    char *(*transliterate)(const char *rules, const char *text, std::size_t size,
                           std::size_t offset, std::size_t length);
    void (*release)(char *text);
};

using TransliterationEntryPoint = const TransliterationModule *(*)();

} // extern "C"

} // namespace cli

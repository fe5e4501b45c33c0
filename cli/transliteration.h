#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What could stand for the characters of a text that the game's code does not store, by ICU's
// transliteration. ICU is large, so the tool uses it only through this header, which names none
// of its types, and only for a text that holds such a character: it loads ICU then, from a module
// installed beside the program (transliteration_module.h).

namespace cli {

// One character of a text that the game's code does not store.
struct Unstorable {
    std::size_t position = 0; // 1-based, counted in characters (code points) of the text
    // Where it stands in the text, in bytes: a code point with the combining marks that follow
    // it, so that "u" and a combining diaeresis are the one "ü" they show.
    std::size_t offset = 0;
    std::size_t size = 0;
    // What the transliteration writes for it where it stands, when every character of that is
    // one the code stores ("ü" as "ue" or "u", "…" as "..."); nothing when it is not ("–" becomes
    // "-", which the code lacks too) or the transliteration leaves the character as it is.
    std::optional<std::string> likeness;
};

// Every character of text (valid UTF-8) that the game's code does not store, in order, each with
// its likeness by the rules of a language, as gettext names it ("de", "pt_BR"): ICU's rules for
// that language into ASCII where ICU has them (German writes "ü" as "ue"), else its rules from any
// script into Latin and from Latin into ASCII; and with no language, "und" (not determined) or a
// text that names none, only its rules from Latin into ASCII ("ü" as "u", "é" as "e"). Where ICU
// cannot make its rules, no character has a likeness. Fails, saying why, when the module that
// holds the transliteration cannot be loaded. Never throws.
[[nodiscard]] std::expected<std::vector<Unstorable>, std::string>
UnstorableCharacters(std::string_view text, std::string_view language);

} // namespace cli

// The one place the tool uses ICU: its transliterators, whose rules come with ICU's data, find
// what a character the game's code lacks looks like in characters it has.

#include "cli/transliteration.h"

#include "romtext/ascii_control.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <utf8.h>

#include <algorithm>
#include <memory>
#include <regex>

namespace cli {

namespace {

// Rules from Latin into ASCII, and the same after rules from any script into Latin.
constexpr const char *LatinToAscii = "Latin-ASCII";
constexpr const char *AnyToAscii = "Any-Latin; Latin-ASCII";

bool failed(UErrorCode status) {
    return status > U_ZERO_ERROR;
}

std::unique_ptr<icu::Transliterator> transliterator(const std::string &id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (failed(status))
        return nullptr;
    return made;
}

// Whether ICU lists rules of that name, in any case.
bool listed(const std::string &id) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::StringEnumeration> ids(icu::Transliterator::getAvailableIDs(status));
    if (failed(status) || !ids)
        return false;
    const icu::UnicodeString wanted = icu::UnicodeString::fromUTF8(id);
    while (const icu::UnicodeString *name = ids->snext(status)) {
        if (failed(status))
            return false;
        if (name->caseCompare(wanted, U_FOLD_CASE_DEFAULT) == 0)
            return true;
    }
    return false;
}

// The transliterator for a language's texts. Only a language code goes into the rules' name:
// a PO header's Language is the file's to say, and a name of ICU's rule syntax ("de; ::Null",
// "[a-z] Any-Null") would make rules of its own.
std::unique_ptr<icu::Transliterator> transliteratorFor(std::string_view language) {
    static const std::regex code("([a-z]{2,3})(?:[_-]([A-Za-z]{2}))?(?:[@.].*)?");
    std::match_results<std::string_view::const_iterator> parts;
    if (!std::regex_match(language.begin(), language.end(), parts, code) || parts[1] == "und")
        return transliterator(LatinToAscii);
    std::string locale = parts[1].str();
    if (parts[2].matched) {
        std::string country = parts[2].str();
        for (char &letter : country)
            letter =
                static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
        locale += "_" + country;
    }
    // ICU makes rules for any "xx-ASCII", falling back to those of the language's script; only
    // the names it lists stand for rules of a language's own.
    for (const std::string &candidate : {locale, parts[1].str()}) {
        if (listed(candidate + "-ASCII"))
            return transliterator(candidate + "-ASCII");
    }
    return transliterator(AnyToAscii);
}

bool isMark(UChar32 code) {
    const auto type = static_cast<UCharCategory>(u_charType(code));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK;
}

// One character as the text holds it: where it stands in UTF-8 and in UTF-16, and whether the
// code stores all of it.
struct Character {
    std::size_t position;
    std::size_t offset;
    std::size_t size;
    std::int32_t start; // UTF-16
    std::int32_t limit;
    bool storable;
};

std::vector<Character> charactersOf(std::string_view text) {
    std::vector<Character> characters;
    std::size_t position = 0;
    std::int32_t unit = 0;
    for (const auto *at = text.begin(); at != text.end();) {
        const auto *const start = at;
        const auto code = static_cast<UChar32>(utf8::unchecked::next(at));
        ++position;
        const auto offset = static_cast<std::size_t>(start - text.begin());
        const auto size = static_cast<std::size_t>(at - start);
        const std::int32_t units = U16_LENGTH(code);
        const bool stored = romtext::ASCIIControl::EncodeChar({start, at}).has_value();
        if (isMark(code) && !characters.empty()) {
            Character &base = characters.back();
            base.size += size;
            base.limit += units;
            base.storable = false;
        } else {
            characters.push_back(Character{position, offset, size, unit, unit + units, stored});
        }
        unit += units;
    }
    return characters;
}

// What the transliterator writes for one character of the text, seen in the text around it (so
// that German writes "Ü" before a lower-case letter as "Ue"), composed first so that rules for
// "ü" meet a "u" followed by a combining diaeresis too; nothing when ICU fails.
std::optional<std::string> transliterated(const icu::Transliterator &rules,
                                          const icu::UnicodeString &text,
                                          const Character &character) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *composer = icu::Normalizer2::getNFCInstance(status);
    if (failed(status))
        return std::nullopt;
    const icu::UnicodeString composed =
        composer->normalize(text.tempSubStringBetween(character.start, character.limit), status);
    if (failed(status))
        return std::nullopt;
    icu::UnicodeString working = text;
    working.replace(character.start, character.limit - character.start, composed);
    UTransPosition place{0, working.length(), character.start, character.start + composed.length()};
    rules.finishTransliteration(working, place);
    std::string written;
    working.tempSubStringBetween(character.start, place.limit).toUTF8String(written);
    return written;
}

} // namespace

std::vector<Unstorable> UnstorableCharacters(std::string_view text, std::string_view language) {
    const std::unique_ptr<icu::Transliterator> rules = transliteratorFor(language);
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::vector<Unstorable> found;
    for (const Character &character : charactersOf(text)) {
        if (character.storable)
            continue;
        Unstorable unstorable{character.position, character.offset, character.size, std::nullopt};
        if (rules) {
            auto likeness = transliterated(*rules, whole, character);
            if (likeness && std::ranges::all_of(charactersOf(*likeness), &Character::storable))
                unstorable.likeness = std::move(likeness);
        }
        found.push_back(std::move(unstorable));
    }
    return found;
}

} // namespace cli

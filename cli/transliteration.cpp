// The one place the tool uses ICU: its transliterators, whose rules come with ICU's data, find
// what a character the game's code lacks looks like in characters it has.

#include "cli/transliteration.h"

#include "romtext/ascii_control.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <utf8.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <set>

namespace cli {

namespace {

// Rules from Latin into ASCII, and the same after rules from any script into Latin.
constexpr const char *LatinToAscii = "Latin-ASCII";
constexpr const char *AnyToAscii = "Any-Latin; Latin-ASCII";

bool failed(UErrorCode status) {
    return status > U_ZERO_ERROR;
}

// The names of ICU's rules in lower case, read once: reading them walks its whole registry.
const std::set<std::string> &ruleNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> found;
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::StringEnumeration> ids(
            icu::Transliterator::getAvailableIDs(status));
        while (!failed(status) && ids) {
            const icu::UnicodeString *name = ids->snext(status);
            if (name == nullptr || failed(status))
                break;
            std::string id;
            icu::UnicodeString(*name).toLower(icu::Locale::getRoot()).toUTF8String(id);
            found.insert(std::move(id));
        }
        return found;
    }();
    return names;
}

// The name of the rules for a language's texts. Only a language code goes into it: a PO header's
// Language is the file's to say, and a name in ICU's rule syntax ("de; ::Null", "[a-z] Any-Null")
// would make rules of its own.
std::string rulesFor(std::string_view language) {
    static const std::regex code("([a-z]{2,3})(?:[_-]([A-Za-z]{2}))?(?:[@.].*)?");
    std::match_results<std::string_view::const_iterator> parts;
    if (!std::regex_match(language.begin(), language.end(), parts, code) || parts[1] == "und")
        return LatinToAscii;
    // ICU makes rules for any "xx-ASCII", falling back to those of the language's script; only
    // the names it lists stand for rules of a language's own, "de_at-ascii" among them.
    std::string country = parts[2].str();
    std::ranges::transform(country, country.begin(), [](char letter) {
        return static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    });
    for (const std::string &locale :
         {parts[1].str() + (country.empty() ? "" : "_" + country), parts[1].str()}) {
        if (ruleNames().contains(locale + "-ascii"))
            return locale + "-ASCII";
    }
    return AnyToAscii;
}

// The transliterator of that name, made once a process (which runs one thread): of the few names
// rulesFor gives, each takes ICU some time to build. Nothing when ICU cannot make it.
const icu::Transliterator *transliterator(const std::string &id) {
    static std::map<std::string, std::unique_ptr<icu::Transliterator>, std::less<>> made;
    if (const auto found = made.find(id); found != made.end())
        return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> rules(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (failed(status))
        rules.reset();
    return made.emplace(id, std::move(rules)).first->second.get();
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
    const icu::Transliterator *rules = transliterator(rulesFor(language));
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::vector<Unstorable> found;
    for (const Character &character : charactersOf(text)) {
        if (character.storable)
            continue;
        Unstorable unstorable{character.position, character.offset, character.size, std::nullopt};
        if (rules != nullptr) {
            auto likeness = transliterated(*rules, whole, character);
            if (likeness && std::ranges::all_of(charactersOf(*likeness), &Character::storable))
                unstorable.likeness = std::move(likeness);
        }
        found.push_back(std::move(unstorable));
    }
    return found;
}

} // namespace cli

// The module of the tool's ICU transliteration (see transliteration_module.h): ICU's
// transliterators, whose rules come with ICU's data, find what a character the game's code
// lacks looks like in characters it has. The only place the tool uses ICU.

#include "cli/transliteration_module.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

bool failed(UErrorCode status) {
    return status > U_ZERO_ERROR;
}

std::string lowerCase(const icu::UnicodeString &text) {
    std::string lower;
    icu::UnicodeString(text).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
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
            found.insert(lowerCase(*name));
        }
        return found;
    }();
    return names;
}

// The transliterator of that name, made once a process (which runs one thread): of the few names
// the tool asks for, each takes ICU some time to build. Nothing when ICU cannot make it.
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

icu::UnicodeString utf16(const char *text, std::size_t size) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text, static_cast<std::int32_t>(size)));
}

// What the rules write for the character between start and limit (UTF-16) of the text, seen in
// the text around it (so that German writes "Ü" before a lower-case letter as "Ue"), composed
// first so that rules for "ü" meet a "u" followed by a combining diaeresis too; nothing when
// ICU fails.
std::optional<std::string> transliterated(const icu::Transliterator &rules,
                                          const icu::UnicodeString &text, std::int32_t start,
                                          std::int32_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *composer = icu::Normalizer2::getNFCInstance(status);
    if (failed(status))
        return std::nullopt;
    const icu::UnicodeString composed =
        composer->normalize(text.tempSubStringBetween(start, limit), status);
    if (failed(status))
        return std::nullopt;
    icu::UnicodeString working = text;
    working.replace(start, limit - start, composed);
    UTransPosition place{0, working.length(), start, start + composed.length()};
    rules.finishTransliteration(working, place);
    std::string written;
    working.tempSubStringBetween(start, place.limit).toUTF8String(written);
    return written;
}

int hasRules(const char *name) noexcept {
    try {
        return ruleNames().contains(lowerCase(icu::UnicodeString::fromUTF8(name))) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int isMark(std::uint32_t code) noexcept {
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(code)));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
                   type == U_COMBINING_SPACING_MARK
               ? 1
               : 0;
}

char *transliterate(const char *rules, const char *text, std::size_t size, std::size_t offset,
                    std::size_t length) noexcept {
    try {
        const icu::Transliterator *made = transliterator(rules);
        if (made == nullptr)
            return nullptr;
        const std::int32_t start = utf16(text, offset).length();
        const std::int32_t limit = start + utf16(text + offset, length).length();
        const auto written = transliterated(*made, utf16(text, size), start, limit);
        if (!written)
            return nullptr;
        // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): the boundary hands over C memory
        auto *copy = static_cast<char *>(std::malloc(written->size() + 1));
        if (copy != nullptr)
            std::memcpy(copy, written->c_str(), written->size() + 1);
        return copy;
    } catch (...) {
        return nullptr;
    }
}

void release(char *text) noexcept {
    std::free(text); // NOLINT(cppcoreguidelines-no-malloc): the boundary hands over C memory
}

constexpr cli::TransliterationModule Module{cli::TransliterationVersion, hasRules, isMark,
                                            transliterate, release};

} // namespace

extern "C" __attribute__((visibility("default"))) const cli::TransliterationModule *
varnook_transliteration() {
    return &Module;
}

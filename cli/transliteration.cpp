// The tool's side of its transliteration: which characters of a text the game's code lacks, and
// which of ICU's rules stand for a language; what the rules make of each character comes from the
// module that holds ICU, loaded on the first text that needs it.

#include "cli/transliteration.h"

#include "cli/transliteration_module.h"

#include "romtext/ascii_control.h"

#include <dlfcn.h>
#include <utf8.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <system_error>

namespace cli {

namespace {

// Rules from Latin into ASCII, and the same after rules from any script into Latin.
constexpr const char *LatinToAscii = "Latin-ASCII";
constexpr const char *AnyToAscii = "Any-Latin; Latin-ASCII";

// The module's file, and the folder it is installed in, relative to the program's own folder:
// the build puts it there as well, so that the program finds it in one place wherever it runs.
constexpr std::string_view ModuleName = "varnook-transliteration.so";
constexpr std::string_view ModuleFolder = VARNOOK_MODULE_FOLDER;

// The module, loaded the first time it is asked for and kept for the process; or why it cannot
// be loaded. The program's folder comes from the kernel, never from the current folder or the
// environment, so that nothing but the installed module is ever loaded.
std::expected<const TransliterationModule *, std::string> loadedModule() {
    static const auto module = []() -> std::expected<const TransliterationModule *, std::string> {
        std::error_code error;
        const std::filesystem::path program =
            std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return std::unexpected("cannot find the folder of the program to load its "
                                   "transliteration module from: /proc/self/exe: " +
                                   error.message());
        const std::string path =
            (program.parent_path() / ModuleFolder / ModuleName).lexically_normal().string();
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return std::unexpected("cannot load the transliteration module: " +
                                   std::string(::dlerror()));
        const auto entry =
            reinterpret_cast<TransliterationEntryPoint>(::dlsym(handle, TransliterationEntry));
        const TransliterationModule *table = entry != nullptr ? entry() : nullptr;
        if (table == nullptr || table->version != TransliterationVersion)
            return std::unexpected(path + " is not the transliteration module of this version of "
                                          "varnook-text");
        return table;
    }();
    return module;
}

// The name of the rules for a language's texts. Only a language code goes into it: a PO header's
// Language is the file's to say, and a name in ICU's rule syntax ("de; ::Null", "[a-z] Any-Null")
// would make rules of its own.
std::string rulesFor(const TransliterationModule &module, std::string_view language) {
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
        if (module.hasRules((locale + "-ASCII").c_str()) != 0)
            return locale + "-ASCII";
    }
    return AnyToAscii;
}

// One character as the text holds it, and whether the code stores all of it.
struct Character {
    std::size_t position;
    std::size_t offset;
    std::size_t size;
    bool storable;
};

// The characters of a text: each code point with the combining marks that follow it.
std::vector<Character> charactersOf(const TransliterationModule &module, std::string_view text) {
    std::vector<Character> characters;
    std::size_t position = 0;
    for (const auto *at = text.begin(); at != text.end();) {
        const auto *const start = at;
        const std::uint32_t code = utf8::unchecked::next(at);
        ++position;
        const auto offset = static_cast<std::size_t>(start - text.begin());
        const auto size = static_cast<std::size_t>(at - start);
        const bool stored = romtext::ASCIIControl::EncodeChar({start, at}).has_value();
        if (module.isMark(code) != 0 && !characters.empty()) {
            Character &base = characters.back();
            base.size += size;
            base.storable = false;
        } else {
            characters.push_back(Character{position, offset, size, stored});
        }
    }
    return characters;
}

// What the rules write for one character of the text, when the module can say.
std::optional<std::string> likenessOf(const TransliterationModule &module, const std::string &rules,
                                      std::string_view text, const Character &character) {
    char *written = module.transliterate(rules.c_str(), text.data(), text.size(), character.offset,
                                         character.size);
    if (written == nullptr)
        return std::nullopt;
    std::string likeness(written);
    module.release(written);
    return likeness;
}

} // namespace

std::expected<std::vector<Unstorable>, std::string>
UnstorableCharacters(std::string_view text, std::string_view language) {
    const auto module = loadedModule();
    if (!module)
        return std::unexpected(module.error());
    const TransliterationModule &transliteration = **module;
    const std::string rules = rulesFor(transliteration, language);
    std::vector<Unstorable> found;
    for (const Character &character : charactersOf(transliteration, text)) {
        if (character.storable)
            continue;
        Unstorable unstorable{character.position, character.offset, character.size, std::nullopt};
        auto likeness = likenessOf(transliteration, rules, text, character);
        if (likeness &&
            std::ranges::all_of(charactersOf(transliteration, *likeness), &Character::storable))
            unstorable.likeness = std::move(likeness);
        found.push_back(std::move(unstorable));
    }
    return found;
}

} // namespace cli

// Fuzzes importing a field list: the input is the list's contents, in whichever of the three
// formats they are (the import tells CSV, PO and JSON apart by their contents). Each input is
// first read alone: no text or translation the reader hands over may hold a NUL character, the
// bytes an entry records are always its field's byte count, and every character of a text that
// the code lacks is named once, in order, any likeness suggested for it storable. Then it is
// imported as a dry run and for real into a synthetic image whose every field holds a text, once
// as it comes and once with --overwrite and --transliterate. A dry run and a failed import must
// write nothing; a successful one may change only the bytes the changed rows own, each of which
// must then hold its new text, one the row's box takes, and must differ from before, so that the
// count of fields written is what a comparison of the bytes would list. Without --overwrite no
// row is written whose bytes in the image are no longer those the list records for it. Importing
// the same list again then writes nothing, unless the first import changed the text of a row it
// did not write (a row whose last bytes belong to a written row).

#include "field_checks.h"
#include "memory_file.h"

#include "cli/field_list.h"
#include "cli/field_rows.h"
#include "cli/import.h"
#include "cli/transliteration.h"

#include "romtext/box_table.h"

#include <utf8.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace romtext;
using namespace romtext::fuzzing;

// The synthetic image with the row's letter at the start of each field and 0x00 after it.
const std::vector<std::uint8_t> &imageWithTexts() {
    static const std::vector<std::uint8_t> image = [] {
        std::vector<std::uint8_t> bytes = syntheticImage();
        for (std::size_t row = 0; row < FieldCount; ++row) {
            const FieldSpec &fieldSpec = FieldTable.at(row);
            const std::string letter(1, static_cast<char>(row < 26 ? 'A' + row : 'a' + row - 26));
            auto at = bytes.begin() + fieldSpec.firstPosition - 1;
            *at = ASCIIControl::EncodeChar(letter).value();
            std::fill(at + 1, at + fieldSpec.byteCount(), std::uint8_t{0x00});
        }
        return bytes;
    }();
    return image;
}

// Every character of a text (valid UTF-8) that the code lacks is named once, in order, with any
// likeness made of characters it stores.
void checkUnstorable(const std::string &text) {
    if (utf8::find_invalid(text.begin(), text.end()) != text.end())
        return;
    std::size_t end = 0;
    std::size_t position = 0;
    const auto unstorable = cli::UnstorableCharacters(text, "de");
    require(unstorable.has_value(), "the transliteration module cannot be loaded");
    for (const cli::Unstorable &character : unstorable.value_or(std::vector<cli::Unstorable>{})) {
        require(character.offset >= end && character.size > 0 &&
                    character.offset + character.size <= text.size() &&
                    character.position > position,
                "the characters the code lacks are not named once each, in order");
        const std::string_view between = std::string_view(text).substr(end, character.offset - end);
        for (const auto *at = between.begin(); at != between.end();) {
            const auto *start = at;
            utf8::unchecked::next(at);
            require(ASCIIControl::EncodeChar({start, at}).has_value(),
                    "a character the code lacks is not named");
        }
        for (const char letter : character.likeness.value_or(""))
            require(ASCIIControl::EncodeChar(std::string_view(&letter, 1)).has_value(),
                    "a likeness holds a character the code lacks");
        end = character.offset + character.size;
        position = character.position;
    }
}

void checkRead(std::string_view contents) {
    const cli::FieldList list = cli::ReadFieldList("list", contents);
    for (const cli::Entry &entry : list.entries) {
        require(entry.text.find('\0') == std::string::npos &&
                    entry.translation.value_or("").find('\0') == std::string::npos,
                "a reader handed over a text holding a NUL character");
        checkUnstorable(entry.text);
        checkUnstorable(entry.translation.value_or(""));
        const auto row = RowOfBox(entry.box);
        require(!entry.exportedBytes ||
                    (row && entry.exportedBytes->size() ==
                                static_cast<std::size_t>(FieldTable.at(*row).byteCount())),
                "a reader handed over recorded bytes that are not its field's byte count");
    }
}

// The bytes each box of a list records, by table row.
std::array<std::optional<std::vector<std::uint8_t>>, FieldCount>
recorded(std::string_view contents) {
    std::array<std::optional<std::vector<std::uint8_t>>, FieldCount> bytes;
    for (const cli::Entry &entry : cli::ReadFieldList("list", contents).entries) {
        if (const auto row = RowOfBox(entry.box))
            bytes.at(*row) = entry.exportedBytes;
    }
    return bytes;
}

bool sameOwnedBytes(std::size_t row, std::span<const std::uint8_t> one,
                    std::span<const std::uint8_t> other) {
    const auto count = static_cast<std::size_t>(OwnedLastIndex(row)) + 1;
    return std::ranges::equal(one.first(count), other.first(count));
}

void checkImport(MemoryFile &file, std::string_view contents, bool dryRun,
                 const cli::ImportOptions &options) {
    file.reset(imageWithTexts());
    const std::vector<std::uint8_t> &before = imageWithTexts();
    ASCIIControl control(file);
    EditSession session(control);
    const auto imported =
        cli::ImportFieldList(session, file.path(), "list", contents, dryRun, options);

    require(file.openCount() == 0, "an import left a descriptor open");
    require(file.bytes().size() == before.size(), "an import changed the image's length");
    if (!imported || dryRun) {
        require(file.endWritten() == 0, "a failed import or a dry run wrote into the image");
        return;
    }
    // Only the bytes from the first field on can change; those before it are compared at once.
    const auto regionStart = static_cast<std::size_t>(FieldTable.front().firstPosition) - 1;
    require(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(regionStart),
                       file.bytes().begin()),
            "an import changed a byte before the first field");
    std::vector<bool> owned(before.size() - regionStart, false);
    const auto records = recorded(contents);
    for (const cli::Change &change : imported->changes) {
        const auto first = static_cast<std::size_t>(FieldTable.at(change.row).firstPosition);
        const auto count = static_cast<std::size_t>(OwnedLastIndex(change.row)) + 1;
        const auto field = std::span(before).subspan(first - 1, count);
        require(!std::ranges::equal(field, std::span(file.bytes()).subspan(first - 1, count)),
                "an import counted a row as written whose bytes stayed the same");
        const auto &record = records.at(change.row);
        require(options.overwrite || !record || sameOwnedBytes(change.row, field, *record),
                "an import wrote over a field that changed since the list was exported");
        require(change.after.size() <= static_cast<std::size_t>(BoxTable.at(change.row).limit),
                "an import wrote a text longer than its box takes");
        // Every character of the text is in the code, so each written byte reads as one, and
        // the bytes past the text are 0x00, which read as "_".
        std::string expected = change.after;
        expected.resize(count, '_');
        require(decoded(std::span(file.bytes()).subspan(first - 1, count)) == expected,
                "a written row does not hold its text then 0x00");
        for (std::size_t i = 0; i < count; ++i)
            owned.at(first - 1 - regionStart + i) = true;
    }
    for (std::size_t i = 0; i < owned.size(); ++i) {
        require(owned[i] || file.bytes()[regionStart + i] == before[regionStart + i],
                "an import changed a byte no changed row owns");
    }
    if (!imported->shifted.empty())
        return;
    file.forgetWrites();
    EditSession again(control);
    const auto reimported =
        cli::ImportFieldList(again, file.path(), "list", contents, false, options);
    require(reimported && reimported->changes.empty() && file.endWritten() == 0,
            "importing a list again after it was imported wrote into the image");
}

} // namespace

// With libgettextpo's leak after every PO input (suppressed by cli/gettextpo_leak.cpp),
// libFuzzer's leak check after each input (a full LeakSanitizer scan whenever an input allocates
// more than it frees) would take most of the run, so it is off unless the command line turns it
// on again; LeakSanitizer still checks the whole run when the fuzzer exits.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static std::string noLeakCheckPerInput = "-detect_leaks=0";
    static std::vector<char *> arguments(*argv, *argv + *argc);
    // Before the given flags, so that a -detect_leaks among them wins.
    arguments.insert(arguments.begin() + 1, noLeakCheckPerInput.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static MemoryFile image("/fuzz/game.sfc");
    const std::string_view contents(reinterpret_cast<const char *>(data), size);
    checkRead(contents);
    for (const cli::ImportOptions &options :
         {cli::ImportOptions{}, cli::ImportOptions{true, true, "de"}}) {
        checkImport(image, contents, true, options);
        checkImport(image, contents, false, options);
    }
    return 0;
}

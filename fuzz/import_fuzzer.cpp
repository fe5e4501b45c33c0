// Fuzzes importing a field list: the input is the list's contents, in whichever of the three
// formats they are (the import tells CSV, PO and JSON apart by their contents). Each input is
// first read alone: no text or translation the reader hands over may hold a NUL character, and
// the bytes an entry records are always its field's byte count. Then it is imported as a dry run
// and for real into a synthetic image whose every field holds a text. A dry run and a failed
// import must write nothing; a successful one may change only the bytes the changed rows own,
// each of which must then hold its new text, one the row's box takes.

#include "field_checks.h"
#include "memory_file.h"

#include "cli/field_list.h"
#include "cli/import.h"

#include "romtext/box_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

void checkRead(std::string_view contents) {
    const cli::FieldList list = cli::ReadFieldList("list", contents);
    for (const cli::Entry &entry : list.entries) {
        require(entry.text.find('\0') == std::string::npos &&
                    entry.translation.value_or("").find('\0') == std::string::npos,
                "a reader handed over a text holding a NUL character");
        const auto row = RowOfBox(entry.box);
        require(!entry.exportedBytes ||
                    (row && entry.exportedBytes->size() ==
                                static_cast<std::size_t>(FieldTable.at(*row).byteCount())),
                "a reader handed over recorded bytes that are not its field's byte count");
    }
}

void checkImport(MemoryFile &file, std::string_view contents, bool dryRun) {
    file.reset(imageWithTexts());
    const std::vector<std::uint8_t> &before = imageWithTexts();
    ASCIIControl control(file);
    EditSession session(control);
    const auto imported = cli::ImportFieldList(session, file.path(), "list", contents, dryRun);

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
    for (const cli::Change &change : imported->changes) {
        const auto first = static_cast<std::size_t>(FieldTable.at(change.row).firstPosition);
        const auto count = static_cast<std::size_t>(OwnedLastIndex(change.row)) + 1;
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
}

} // namespace

// LeakSanitizer's hook for suppressions built into the program: libgettextpo 0.21 does not free
// all it allocates for a catalogue it reads, and that leak is its own, not the import's.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the sanitizer's name
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libgettextpo.so\n";
}

// With that leak after every PO input, libFuzzer's leak check after each input (a full
// LeakSanitizer scan whenever an input allocates more than it frees) would take most of the run,
// so it is off unless the command line turns it on again; LeakSanitizer still checks the whole
// run when the fuzzer exits.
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
    checkImport(image, contents, true);
    checkImport(image, contents, false);
    return 0;
}

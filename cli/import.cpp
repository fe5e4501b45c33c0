#include "cli/import.h"

#include "cli/image_crc32.h"
#include "cli/transliteration.h"

#include "romtext/box_table.h"

#include <utf8.h>

#include <algorithm>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view StorableCharacters = "A to Z, a to z, 0 to 9, space and . : _ ? '";

// A character as a message quotes it: as itself where that shows, with its code points where it
// is not plain ASCII, by its code points alone where it would not show.
std::string quotedCharacter(std::string_view character) {
    std::string codes;
    bool printable = true;
    for (const auto *at = character.begin(); at != character.end();) {
        char32_t code = utf8::unchecked::next(at);
        printable = printable && code >= 0x20 && (code < 0x7F || code >= 0xA0);
        std::string hex = "0000";
        for (std::size_t i = hex.size(); i-- > 0; code >>= 4U)
            hex[i] = "0123456789ABCDEF"[code & 0xFU];
        codes += (codes.empty() ? "U+" : " U+") + hex;
    }
    if (!printable)
        return codes;
    if (character.size() == 1)
        return "\"" + std::string(character) + "\"";
    return "\"" + std::string(character) + "\" (" + codes + ")";
}

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(utf8::unchecked::distance(text.begin(), text.end()));
}

bool storable(std::string_view text) {
    for (const auto *at = text.begin(); at != text.end();) {
        const auto *start = at;
        utf8::unchecked::next(at);
        if (!romtext::ASCIIControl::EncodeChar({start, at}))
            return false;
    }
    return true;
}

// The text with each of its characters that the code lacks written as its likeness, where it has
// one.
std::string withLikenesses(const std::string &text, const std::vector<Unstorable> &unstorable) {
    std::string likened;
    std::size_t done = 0;
    for (const Unstorable &character : unstorable) {
        likened += text.substr(done, character.offset - done);
        likened += character.likeness.value_or(text.substr(character.offset, character.size));
        done = character.offset + character.size;
    }
    return likened + text.substr(done);
}

// A text checked for a row's box: what is wrong with it, and the text to write, which
// transliteration may have made of it, with each character it wrote.
struct CheckedText {
    std::vector<std::string> problems;
    std::string text;
    std::vector<std::string> transliterated;
};

// What a suggested likeness is worth in a message: what to write, and that --transliterate
// writes it where it has not been asked to.
std::string suggestion(const std::string &likeness, bool transliterating) {
    const std::string what =
        likeness.empty() ? "leave it out" : "write \"" + likeness + "\" in its place";
    return transliterating ? what : what + " (--transliterate does)";
}

// Checks a text for a row's box: it is valid UTF-8, fits the box's limit, and every character of it
// is one the game's code stores, each other one named with its position and the likeness
// transliteration by the language's rules suggests for it. A likeness is suggested only when,
// with every likeness of the text in place, the text still fits the box; with transliterate and
// a likeness for every such character, the text is written so and is no problem.
CheckedText checkText(std::size_t row, const std::string &text, std::string_view language,
                      bool transliterate) {
    CheckedText checked{{}, text, {}};
    // The file is, but an escape in a string (JSON's "\ud800", PO's "\xff") may not be.
    if (utf8::find_invalid(text.begin(), text.end()) != text.end()) {
        checked.problems.emplace_back("the text is not valid UTF-8");
        return checked;
    }
    const std::size_t count = characterCount(text);
    const auto limit = static_cast<std::size_t>(romtext::BoxTable.at(row).limit);
    const auto tooLong = [&](std::size_t characters) {
        return "the text has " + std::to_string(characters) +
               " characters, but the box holds at most " + std::to_string(limit);
    };
    if (storable(text)) {
        if (count > limit)
            checked.problems.push_back(tooLong(count));
        return checked;
    }
    const auto found = UnstorableCharacters(text, language);
    if (!found) {
        checked.problems.push_back("the text holds a character the game's code does not store, "
                                   "and the tool cannot suggest what could stand for it: " +
                                   found.error());
        return checked;
    }
    const std::vector<Unstorable> &unstorable = *found;
    std::string likened = withLikenesses(text, unstorable);
    const bool everyOne = std::ranges::all_of(
        unstorable, [](const Unstorable &character) { return character.likeness.has_value(); });
    const std::size_t likenedCount = characterCount(likened);
    const bool fits = !likened.empty() && likenedCount <= limit;
    if (transliterate && everyOne && fits) {
        for (const Unstorable &character : unstorable) {
            checked.transliterated.push_back(
                "character " + std::to_string(character.position) + ", " +
                quotedCharacter(std::string_view(text).substr(character.offset, character.size)) +
                ", written as \"" + character.likeness.value_or("") + "\"");
        }
        checked.text = std::move(likened);
        return checked;
    }
    if (count > limit)
        checked.problems.push_back(tooLong(count));
    for (const Unstorable &character : unstorable) {
        std::string what =
            "character " + std::to_string(character.position) + ", " +
            quotedCharacter(std::string_view(text).substr(character.offset, character.size)) +
            ", is not one the game's code stores";
        if (!character.likeness)
            what +=
                ", and nothing it stores looks like it (" + std::string(StorableCharacters) + ")";
        else if (fits)
            what += ": " + suggestion(*character.likeness, transliterate);
        else if (likened.empty())
            what += "; transliterated, the text would be empty: to empty a field, write _";
        else
            what += "; \"" + *character.likeness + "\" would stand for it, but with " +
                    (unstorable.size() == 1 ? "it" : "every such likeness") +
                    " the text would have " + std::to_string(likenedCount) +
                    " characters, and the box holds at most " + std::to_string(limit);
        checked.problems.push_back(std::move(what));
    }
    return checked;
}

// The text an entry asks its box to hold, and its line: its translation where one is filled in
// and not awaiting review, else its text.
std::pair<const std::string &, std::size_t> newText(const Entry &entry) {
    if (entry.translation && !entry.translation->empty() && !entry.fuzzy)
        return {*entry.translation, entry.translationLine};
    return {entry.text, entry.textLine};
}

// What a list asks of a row: a new text, at its line, and the entry that gives it.
struct ListedRow {
    std::string text;
    std::size_t line;
    const Entry *entry;
};

using ListedRows = std::array<std::optional<ListedRow>, romtext::FieldCount>;

// Checks a field list's entries against the boxes: each names a box that exists, no box is named
// twice, and each new text that asks for a change is not left blank and passes checkText, by the
// rules of options' language or else the list's. The rows that ask for a change, or every problem
// found, each with its line and box; each character transliterated goes to transliterated.
std::expected<ListedRows, std::vector<Problem>> checkEntries(std::string_view file,
                                                             const FieldList &list,
                                                             const ImportOptions &options,
                                                             std::vector<Problem> &transliterated) {
    const std::string_view language = options.language.empty() ? list.language : options.language;
    ListedRows rows;
    std::array<std::size_t, romtext::FieldCount> firstLine{};
    std::vector<Problem> problems;
    for (const Entry &entry : list.entries) {
        const auto row = romtext::RowOfBox(entry.box);
        if (!row) {
            problems.push_back(Problem{std::string(file), entry.boxLine, entry.box,
                                       "no such box (the boxes are 1 to " +
                                           std::to_string(romtext::FieldCount) + ")"});
            continue;
        }
        if (firstLine.at(*row) != 0) {
            problems.push_back(Problem{std::string(file), entry.boxLine, entry.box,
                                       "the box is listed twice, first on line " +
                                           std::to_string(firstLine.at(*row))});
            continue;
        }
        firstLine.at(*row) = entry.boxLine;
        const auto [text, line] = newText(entry);
        // The exported text asks for no change, with its padding or without: an untranslated
        // row, a fuzzy one, an export read back.
        const std::optional<std::string> exported =
            entry.exportedBytes ? std::optional(ExportedText(*row, *entry.exportedBytes))
                                : std::nullopt;
        const auto isExported = [&](const std::string &candidate) {
            return exported && SameButPadding(candidate, *exported);
        };
        if (isExported(text))
            continue;
        // An empty cell is what a spreadsheet leaves where nobody wrote, so it never empties a
        // field; "_", a 0x00 byte, does.
        if (text.empty()) {
            problems.push_back(Problem{std::string(file), line, entry.box,
                                       "the text is left empty; to empty a field, write _"});
            continue;
        }
        CheckedText checked = checkText(*row, text, language, options.transliterate);
        for (std::string &what : checked.problems)
            problems.push_back(Problem{std::string(file), line, entry.box, std::move(what)});
        // Transliterated, it may be the exported text after all.
        if (!checked.transliterated.empty() && isExported(checked.text))
            continue;
        for (std::string &what : checked.transliterated)
            transliterated.push_back(Problem{std::string(file), line, entry.box, std::move(what)});
        rows.at(*row) = ListedRow{std::move(checked.text), line, &entry};
    }
    if (!problems.empty())
        return std::unexpected(std::move(problems));
    return rows;
}

// Whether the bytes a row owns are the same in two copies of its field.
bool sameOwnedBytes(std::size_t row, const std::vector<std::uint8_t> &one,
                    const std::vector<std::uint8_t> &other) {
    return std::ranges::equal(OwnedPart(row, one), OwnedPart(row, other));
}

std::string quoted(const std::string &text) {
    return "\"" + text + "\"";
}

// The problem that leads the conflicts when nearly every field the list records differs from the
// image the session has loaded: the list most likely comes from another image. Nothing when the
// list's fields mostly agree with the image, so that a field or two changed since the export are
// not taken for another image.
std::optional<Problem> anotherImage(const romtext::EditSession &session, const std::string &image,
                                    std::string_view file, const FieldList &list,
                                    const std::optional<ImageRecord> &now) {
    std::size_t recorded = 0;
    std::size_t differing = 0;
    for (const Entry &entry : list.entries) {
        const auto row = romtext::RowOfBox(entry.box);
        if (!entry.exportedBytes || !row)
            continue;
        ++recorded;
        if (!sameOwnedBytes(*row, session.bytes(*row), *entry.exportedBytes))
            ++differing;
    }
    if (differing < 2 || differing * 10 < recorded * 9)
        return std::nullopt;
    const auto described = [](const ImageRecord &record) {
        return std::to_string(record.size) + " bytes with CRC32 " + Crc32Text(record.crc32);
    };
    std::string what = "the list was most likely exported from another image";
    if (list.image && now)
        what += ": it records " + described(*list.image) + ", where " + image + " has " +
                described(*now);
    else if (now)
        what += " than " + image + ", which has " + described(*now);
    else
        what += " than " + image;
    return Problem{std::string(file), std::max<std::size_t>(list.imageLine, 1), std::nullopt,
                   std::move(what)};
}

// A row that asks for a change while the image's bytes for it are no longer those the list
// records.
struct Conflict {
    std::size_t row;
    const ListedRow *asked;
    const std::vector<std::uint8_t> *recorded;
};

// The problems of the rows that conflict with a change of the image since the export (the
// session has it loaded), each naming the field's text then, now and in the list; led by
// anotherImage's. But where the list records the very image, the image did not change: the
// list's recorded bytes did, after the export, and that is what each such row's problem says.
std::vector<Problem> conflicts(const romtext::EditSession &session, const std::string &image,
                               std::string_view file, const FieldList &list,
                               const std::vector<Conflict> &found) {
    // The image's own numbers are only for the words: an image that does not read whole is
    // described without them.
    std::optional<ImageRecord> now;
    if (const auto read = ImageSizeAndCrc32(session.files(), image))
        now = *read;
    const bool sameImage = now && list.image && *now == *list.image;
    std::vector<Problem> problems;
    if (auto another = sameImage ? std::nullopt : anotherImage(session, image, file, list, now))
        problems.push_back(std::move(*another));
    for (const auto &[row, asked, recorded] : found) {
        if (sameImage) {
            problems.push_back(Problem{
                std::string(file), asked->entry->boxLine, asked->entry->box,
                "the field's recorded bytes (hex) are not those the image holds, though the list "
                "records this very image (its size and CRC32): the list was changed after the "
                "export; export again"});
            continue;
        }
        problems.push_back(Problem{std::string(file), asked->line, asked->entry->box,
                                   "the field changed in the image since the export, from " +
                                       quoted(ExportedText(row, *recorded)) + " to " +
                                       quoted(ExportedText(row, session.bytes(row))) +
                                       ", and the list would write " + quoted(asked->text) +
                                       " over it",
                                   true});
    }
    return problems;
}

std::unexpected<ImportError> imageFailure(ImageError::Step step, romtext::FieldError error,
                                          bool journalKept = false) {
    return std::unexpected(ImportError{ImageError{step, std::move(error), journalKept}});
}

} // namespace

std::expected<ImportReport, ImportError>
PrepareImport(romtext::EditSession &session, const std::string &image, std::string_view file,
              std::string_view contents, const ImportOptions &options) {
    const FieldList list = ReadFieldList(file, contents);
    std::vector<Problem> problems = list.problems;
    std::vector<Problem> transliterated;
    auto listed = checkEntries(file, list, options, transliterated);
    if (!listed)
        problems.insert(problems.end(), listed.error().begin(), listed.error().end());
    if (!problems.empty()) {
        SortByLine(problems);
        return std::unexpected(ImportError{std::move(problems)});
    }

    auto loaded = session.Load(image);
    if (!loaded)
        return imageFailure(ImageError::Step::Read, std::move(loaded.error()));
    ImportReport report;
    report.journal = std::move(*loaded);
    report.transliterated = std::move(transliterated);
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const std::optional<ListedRow> &asked = listed->at(row);
        // What the box shows now, with or without its padding, asks for no change, even where
        // the field holds bytes the box does not show.
        if (asked && !SameButPadding(asked->text, session.savedText(row)))
            session.SetText(row, asked->text);
    }
    // A row is written only where its bytes change; the others go back to what the image holds.
    const std::vector<romtext::FieldWrite> writes = session.PendingWrites();
    std::vector<Conflict> conflicting;
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const std::optional<ListedRow> &asked = listed->at(row);
        if (!asked || std::ranges::find(writes, row, &romtext::FieldWrite::row) == writes.end()) {
            session.SetText(row, session.savedText(row));
            continue;
        }
        report.changes.push_back(Change{row, session.savedText(row), session.text(row)});
        const std::optional<std::vector<std::uint8_t>> &recorded = asked->entry->exportedBytes;
        if (recorded && !sameOwnedBytes(row, session.bytes(row), *recorded))
            conflicting.push_back(Conflict{row, &*asked, &*recorded});
    }
    if (!conflicting.empty() && !options.overwrite) {
        for (std::size_t row = 0; row < romtext::FieldCount; ++row)
            session.SetText(row, session.savedText(row));
        return std::unexpected(ImportError{conflicts(session, image, file, list, conflicting)});
    }
    return report;
}

std::expected<ImportReport, ImportError>
ImportFieldList(romtext::EditSession &session, const std::string &image, std::string_view file,
                std::string_view contents, bool dryRun, const ImportOptions &options) {
    auto prepared = PrepareImport(session, image, file, contents, options);
    if (!prepared)
        return prepared;
    ImportReport &report = *prepared;
    if (dryRun) {
        if (auto checked = session.CheckWritable(); !checked)
            return imageFailure(ImageError::Step::Write, std::move(checked.error()));
        return report;
    }
    std::vector<std::string> before;
    for (std::size_t row = 0; row < romtext::FieldCount; ++row)
        before.push_back(session.savedText(row));
    auto written = session.Apply(romtext::IfChanged::Refuse);
    if (!written) {
        if (auto *failure = std::get_if<romtext::WriteFailure>(&written.error()))
            return imageFailure(ImageError::Step::Write, std::move(failure->error),
                                failure->journalKept);
        return std::unexpected(
            ImportError{std::get<romtext::ChangedOnDisk>(std::move(written.error()))});
    }
    report.journal.restored |= written->restored;
    for (romtext::RowText &shifted : written->changed) {
        if (shifted.text != before.at(shifted.row))
            report.shifted.push_back(
                Change{shifted.row, before.at(shifted.row), std::move(shifted.text)});
    }
    return report;
}

} // namespace cli

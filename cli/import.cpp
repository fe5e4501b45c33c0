#include "cli/import.h"

#include "romtext/box_table.h"

#include <utf8.h>

#include <algorithm>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view StorableCharacters = "A to Z, a to z, 0 to 9, space and . : _ ? '";

// A character as a message quotes it: as itself where that shows, with its code point where it
// is not plain ASCII, by its code point alone where it would not show.
std::string quotedCharacter(std::string_view character, char32_t code) {
    std::string hex = "0000";
    for (std::size_t i = hex.size(); i-- > 0; code >>= 4U)
        hex[i] = "0123456789ABCDEF"[code & 0xFU];
    const bool printable =
        character.size() > 1 || (character.front() >= ' ' && character.front() <= '~');
    if (!printable)
        return "U+" + hex;
    if (character.size() == 1)
        return "\"" + std::string(character) + "\"";
    return "\"" + std::string(character) + "\" (U+" + hex + ")";
}

// What is wrong with a text for a row's box; nothing when the box takes it.
std::vector<std::string> textProblems(std::size_t row, const std::string &text) {
    if (utf8::find_invalid(text.begin(), text.end()) != text.end())
        return {"the text is not valid UTF-8"};
    std::vector<std::string> problems;
    std::size_t count = 0;
    std::optional<std::string> unstorable;
    for (auto at = text.begin(); at != text.end();) {
        const auto start = at;
        const char32_t code = utf8::unchecked::next(at);
        ++count;
        const std::string_view character(&*start, static_cast<std::size_t>(at - start));
        if (!unstorable && !romtext::ASCIIControl::EncodeChar(character)) {
            unstorable =
                "character " + std::to_string(count) + ", " + quotedCharacter(character, code) +
                ", is not one the game's code stores (" + std::string(StorableCharacters) + ")";
        }
    }
    const auto limit = static_cast<std::size_t>(romtext::BoxTable.at(row).limit);
    if (count > limit) {
        problems.push_back("the text has " + std::to_string(count) +
                           " characters, but the box holds at most " + std::to_string(limit));
    }
    if (unstorable)
        problems.push_back(std::move(*unstorable));
    return problems;
}

// The text an entry gives its box, and its line: its translation where one is filled in and not
// awaiting review, else its text.
std::pair<const std::string &, std::size_t> listedText(const Entry &entry) {
    if (entry.translation && !entry.translation->empty() && !entry.fuzzy)
        return {*entry.translation, entry.translationLine};
    return {entry.text, entry.textLine};
}

std::unexpected<ImportError> imageFailure(ImageError::Step step, romtext::FieldError error,
                                          bool journalKept = false) {
    return std::unexpected(ImportError{ImageError{step, std::move(error), journalKept}});
}

} // namespace

std::expected<ListedTexts, std::vector<Problem>> CheckEntries(std::string_view file,
                                                              const std::vector<Entry> &entries) {
    ListedTexts texts;
    std::array<std::size_t, romtext::FieldCount> firstLine{};
    std::vector<Problem> problems;
    for (const Entry &entry : entries) {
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
        const auto [text, line] = listedText(entry);
        for (std::string &what : textProblems(*row, text))
            problems.push_back(Problem{std::string(file), line, entry.box, std::move(what)});
        texts.at(*row) = text;
    }
    if (!problems.empty())
        return std::unexpected(std::move(problems));
    return texts;
}

std::expected<ImportReport, ImportError> PrepareImport(romtext::EditSession &session,
                                                       const std::string &image,
                                                       std::string_view file,
                                                       std::string_view contents) {
    FieldList list = ReadFieldList(file, contents);
    auto texts = CheckEntries(file, list.entries);
    if (!texts)
        list.problems.insert(list.problems.end(), texts.error().begin(), texts.error().end());
    if (!list.problems.empty()) {
        SortByLine(list.problems);
        return std::unexpected(ImportError{std::move(list.problems)});
    }

    auto loaded = session.Load(image);
    if (!loaded)
        return imageFailure(ImageError::Step::Read, std::move(loaded.error()));
    ImportReport report;
    report.journal = std::move(*loaded);
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        const std::optional<std::string> &listed = texts->at(row);
        // What the box shows, with or without its padding, asks for no change, even where the
        // field holds bytes the box does not show.
        if (listed && !SameButPadding(*listed, session.savedText(row)))
            session.SetText(row, *listed);
    }
    // A row is written only where its bytes change; the others go back to what the image holds.
    const std::vector<romtext::FieldWrite> writes = session.PendingWrites();
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        if (std::ranges::find(writes, row, &romtext::FieldWrite::row) != writes.end())
            report.changes.push_back(Change{row, session.savedText(row), session.text(row)});
        else
            session.SetText(row, session.savedText(row));
    }
    return report;
}

std::expected<ImportReport, ImportError> ImportFieldList(romtext::EditSession &session,
                                                         const std::string &image,
                                                         std::string_view file,
                                                         std::string_view contents, bool dryRun) {
    auto prepared = PrepareImport(session, image, file, contents);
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

#pragma once

#include "cli/field_list.h"
#include "cli/import.h"

#include "romtext/ascii_control.h"

#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cli::testing {

// A synthetic image whose every field holds a text of its own, as a game's would: the row's
// letter and its box number ("A1", "B2", ... "i35", cut to the box's limit), then 0x00. Boxes 4
// and 24 also hold bytes the code table lacks, which no box shows: box 4 between its characters,
// box 24 after them.
class TranslatedRom : public romtext::testing::SyntheticRom {
public:
    explicit TranslatedRom(std::string_view name = "game.sfc");

    // The characters row's field starts with (not all that its box shows).
    [[nodiscard]] static std::string textOf(std::size_t row);
};

// The file access of the real system, counting the writes that reach it.
class CountingFileAccess final : public romtext::testing::ForwardingFileAccess {
public:
    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override;

    [[nodiscard]] int writes() const { return m_writes; }

private:
    int m_writes = 0;
};

// Imports a field list into the image at path, opened through files, as the tool's import does.
[[nodiscard]] std::expected<ImportReport, ImportError>
importList(romtext::FileAccess &files, const std::string &path, std::string_view file,
           std::string_view contents, bool dryRun);

// Every field of the image at path, as a session over the real file system loads it; a test
// failure when it does not load.
[[nodiscard]] FieldRows rowsOf(const std::string &path);

// The 1-based positions of the bytes a row owns: its own, not those it shares with the next.
[[nodiscard]] bool ownedBy(std::size_t row, std::size_t position);

// What a program run gave back.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs varnook-text in this process over the system's files seen through files.
[[nodiscard]] Outcome runTool(const std::vector<std::string> &arguments,
                              romtext::FileAccess &files = romtext::SystemFileAccess());

// Runs a program (found on PATH) as a process, its output caught in files of the scratch
// folder; status is its exit status, or -1 when it could not run or did not exit.
[[nodiscard]] Outcome runProcess(const std::filesystem::path &scratch,
                                 const std::vector<std::string> &arguments);

// An export with a translation filled in where a row's text stands: in each format the first
// empty string after the quoted text is its translation. A test failure when there is none.
void fillTranslation(std::string &list, const std::string &text, const std::string &translation);

// A text with each name in it ("{image}") replaced by its value.
[[nodiscard]] std::string filledIn(std::string text,
                                   const std::vector<std::pair<std::string, std::string>> &values);

// Writes text into a file, made or emptied first.
void writeText(const std::filesystem::path &path, std::string_view text);

// A file's whole contents.
[[nodiscard]] std::string readText(const std::filesystem::path &path);

} // namespace cli::testing

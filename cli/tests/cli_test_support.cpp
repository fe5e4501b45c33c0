/*
 * Gives the command-line tests an image with known texts, two ways to run a program, and small
 * helpers for the lists they export. A test builds a TranslatedRom, passes its path to runTool (in
 * this process, over a file access that can count or fail) or runProcess (a real child process),
 * and compares the Outcome with the expected words. fillTranslation edits an exported list so that
 * importList or the tool can take it in, and rowsOf then loads the image afresh to show what is
 * stored.
 */
#include "cli/tests/cli_test_support.h"

#include "cli/program.h"

#include "romtext/box_table.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char **environ; // NOLINT(readability-redundant-declaration): posix_spawnp takes it

namespace cli::testing {

TranslatedRom::TranslatedRom(std::string_view name)
    : SyntheticRom(std::size_t{512} * 1024, name) {
    // Every field gets its plain text first; the two special rows are overwritten afterwards, so
    // this loop has to come before them.
    for (std::size_t row = 0; row < romtext::FieldCount; ++row)
        putField(row, textOf(row));
    // "D4", then bytes outside the code between and after its characters: box 4 shows "D4__".
    put(static_cast<std::size_t>(romtext::FieldTable.at(3).firstPosition),
        {0x74, 0xEE, 0x64, 0xFF, 0x00, 0x00});
    // "X24" and then no 0x00: the rest of the field holds bytes outside the code.
    const romtext::FieldSpec &row24 = romtext::FieldTable.at(23);
    // The vector spans the whole field and starts out as filler; copying the text over its front
    // leaves 0xFD in the rest, so no end mark remains. The text must not be longer than the field,
    // as the copy does not check.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(row24.byteCount()), 0xFD);
    const std::vector<std::uint8_t> text = romtext::testing::encoded("X24", 3);
    std::ranges::copy(text, bytes.begin());
    put(static_cast<std::size_t>(row24.firstPosition), bytes);
}

std::string TranslatedRom::textOf(std::size_t row) {
    // Row 0 gives "A1"; where the box's limit is 1, only "A" is left.
    return (romtext::testing::rowLetter(row) + std::to_string(row + 1))
        .substr(0, static_cast<std::size_t>(romtext::BoxTable.at(row).limit));
}

ssize_t CountingFileAccess::pwrite(int fd, const void *buffer, std::size_t count, off_t offset) {
    // Counted before forwarding, so a write that then fails or transfers only part still counts.
    ++m_writes;
    return ForwardingFileAccess::pwrite(fd, buffer, count, offset);
}

std::expected<ImportReport, ImportError> importList(romtext::FileAccess &files,
                                                    const std::string &path, std::string_view file,
                                                    std::string_view contents, bool dryRun) {
    romtext::ASCIIControl control(files);
    // The session works through the control, so the control is declared first and destroyed last.
    romtext::EditSession session(control);
    return ImportFieldList(session, path, file, contents, dryRun);
}

FieldRows rowsOf(const std::string &path) {
    romtext::ASCIIControl control;
    romtext::EditSession session(control);
    const auto loaded = session.Load(path);
    // An ASSERT cannot be used in a function that returns a value, so after a failed load the
    // function still returns whatever rows the session holds.
    EXPECT_TRUE(loaded.has_value()) << path << " does not load";
    return RowsOf(session);
}

bool ownedBy(std::size_t row, std::size_t position) {
    const auto first = static_cast<std::size_t>(romtext::FieldTable.at(row).firstPosition);
    // Both ends are included: with a first position of 100 and a last owned index of 4, positions
    // 100 to 104 belong to the row.
    return position >= first &&
           position <= first + static_cast<std::size_t>(romtext::OwnedLastIndex(row));
}

Outcome runTool(const std::vector<std::string> &arguments, romtext::FileAccess &files) {
    // The first entry stands where argv[0] would. The other pointers lead into the caller's
    // strings, which outlive the call.
    std::vector<const char *> pointers{"varnook-text"};
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunProgram(pointers, out, err, files);
    return Outcome{status, out.str(), err.str()};
}

Outcome runProcess(const std::filesystem::path &scratch,
                   const std::vector<std::string> &arguments) {
    // The names are fixed, so a second run in the same scratch folder overwrites the first one's
    // output; runs at the same time need folders of their own.
    const std::string outPath = (scratch / "process.out").string();
    const std::string errPath = (scratch / "process.err").string();
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input, a child that reads standard input meets the end at once instead
    // of waiting on a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    // argv takes pointers to writable characters, which the const arguments cannot give. The
    // copies must stay alive and unchanged until the spawn, and arguments must at least hold the
    // program's name.
    std::vector<std::string> copies(arguments);
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Stays -1 when the spawn fails, the wait does not return the child, or a signal ended it.
    int status = -1;
    if (spawned == 0) {
        int waited = 0;
        if (::waitpid(child, &waited, 0) == child && WIFEXITED(waited))
            status = WEXITSTATUS(waited);
    }
    return Outcome{status, readText(outPath), readText(errPath)};
}

void fillTranslation(std::string &list, const std::string &text, const std::string &translation) {
    // The quotes keep "A1" from matching inside a longer text such as "A12". A failed ASSERT
    // leaves only this helper, and the caller carries on.
    const std::size_t at = list.find("\"" + text + "\"");
    ASSERT_NE(at, std::string::npos) << text;
    // Starts behind the closing quote: for "A1","" found at 0 the search begins at 4 and finds the
    // empty string at 5. The translation goes in unescaped, so it must already suit the list's
    // format.
    const std::size_t empty = list.find("\"\"", at + text.size() + 2);
    ASSERT_NE(empty, std::string::npos) << text;
    list.replace(empty, 2, "\"" + translation + "\"");
}

std::string filledIn(std::string text,
                     const std::vector<std::pair<std::string, std::string>> &values) {
    for (const auto &[name, value] : values) {
        // The search resumes behind the inserted value, so a value containing its own name is not
        // expanded again. Pairs apply in order, so a later name is also replaced inside earlier
        // values. A name must not be empty, since that would match everywhere.
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    }
    return text;
}

void writeText(const std::filesystem::path &path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open leaves the stream failed too, so this one check covers both opening and
    // writing.
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readText(const std::filesystem::path &path) {
    // A file that cannot be opened reads as an empty string, without an exception.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace cli::testing

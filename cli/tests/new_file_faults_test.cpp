// Every command of varnook-text that writes a new image or a patch, run in-process with each call
// of its file seam failing in turn, in every shape a failure takes: the file it writes holds its
// old bytes, or is still absent, or holds the whole of what a run without the fault writes, and
// nothing else is left in the folder; the files it reads stay as they were.

#include "cli/tests/cli_test_support.h"

#include "romtext/tests/fault_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <tuple>

namespace {

using cli::testing::readText;
using cli::testing::runTool;
using romtext::testing::FaultShape;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
using romtext::testing::namesUnder;
namespace fs = std::filesystem;

// The files the commands read, made once: an image holding every field, the list that edits it,
// the image that import makes of it, and the patch between the two.
class Inputs {
public:
    Inputs() {
        for (std::size_t row = 0; row < romtext::FieldCount; ++row)
            m_rom.putField(row, romtext::testing::rowLetter(row));
        cli::testing::writeText(path("edits.csv"), "box,text\n2,Ab\n14,Translated\n33,Last\n");
        EXPECT_EQ(
            runTool({"import", m_rom.path(), path("edits.csv"), "-o", path("edited.sfc")}).status,
            0);
        EXPECT_EQ(
            runTool({"patch", m_rom.path(), path("edited.sfc"), "-o", path("game.bps")}).status, 0);
    }

    [[nodiscard]] std::string path(std::string_view name) const {
        return (m_rom.dir() / name).string();
    }
    [[nodiscard]] const fs::path &dir() const { return m_rom.dir(); }
    [[nodiscard]] std::string image() const { return m_rom.path(); }

private:
    romtext::testing::SyntheticRom m_rom{romtext::testing::FullRomSize + 16, "game.sfc"};
};

struct CommandCase {
    std::string name;
    // The command line, {name} standing for the inputs' files; the last argument is the file the
    // command writes.
    std::vector<std::string> arguments;
};

void PrintTo(const CommandCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class NewFileFaults : public ::testing::TestWithParam<std::tuple<CommandCase, bool>> {};

TEST_P(NewFileFaults, LeaveTheOldFileOrTheWholeNewOneAndNothingElse) {
    const auto &[command, targetExists] = GetParam();
    const Inputs inputs;
    std::vector<std::string> arguments;
    arguments.reserve(command.arguments.size());
    for (const std::string &argument : command.arguments)
        arguments.push_back(argument == "{image}" ? inputs.image()
                            : argument.front() == '{'
                                ? inputs.path(argument.substr(1, argument.size() - 2))
                                : argument);
    const std::string target = arguments.back();
    const std::string old = "an older file in the target's place";

    // What a run without a fault writes, and the files every run reads.
    ASSERT_EQ(runTool(arguments).status, 0);
    const std::string whole = readText(target);
    std::vector<std::pair<std::string, std::string>> read;
    for (const std::string &argument : arguments) {
        if (argument != target && argument.starts_with(inputs.dir().string()))
            read.emplace_back(argument, readText(argument));
    }
    const auto reset = [&] {
        fs::remove(target);
        if (targetExists)
            cli::testing::writeText(target, old);
    };
    reset();
    const std::set<std::string> names = namesUnder(inputs.dir());
    std::set<std::string> withTarget = names;
    withTarget.insert(fs::path(target).filename().string());

    const auto struck = romtext::testing::faultLoop(
        [&](FaultyFileAccess &files, FileCall, const FaultShape &) {
            const auto run = runTool(arguments, files);
            const bool present = fs::exists(target);
            const std::string now = present ? readText(target) : std::string();
            if (run.status == 0) {
                EXPECT_EQ(now, whole) << run.err;
            } else if (now != whole) {
                EXPECT_EQ(present, targetExists) << run.err;
                if (present) {
                    EXPECT_EQ(now, old) << run.err;
                }
            }
            EXPECT_EQ(namesUnder(inputs.dir()), present ? withTarget : names)
                << "a temporary file left behind: " << run.err;
            for (const auto &[path, bytes] : read)
                EXPECT_EQ(readText(path), bytes) << path << " was written";
            reset();
        },
        2000);
    for (const FileCall step :
         {FileCall::Open, FileCall::Fdatasync, FileCall::Rename, FileCall::Fsync, FileCall::Close})
        EXPECT_TRUE(struck.contains(step)) << romtext::testing::nameOf(step);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NewFileFaults,
    ::testing::Combine(
        ::testing::Values(CommandCase{"import_into_a_new_image",
                                      {"import", "{image}", "{edits.csv}", "-o", "{new.sfc}"}},
                          CommandCase{"patch_between_images",
                                      {"patch", "{image}", "{edited.sfc}", "-o", "{new.bps}"}},
                          CommandCase{"patch_from_a_list",
                                      {"patch", "{image}", "{edits.csv}", "-o", "{new.ips}"}},
                          CommandCase{"apply",
                                      {"apply", "{image}", "{game.bps}", "-o", "{new.sfc}"}}),
        ::testing::Bool()),
    [](const auto &testCase) {
        return std::get<0>(testCase.param).name +
               (std::get<1>(testCase.param) ? "_over_an_old_file" : "_where_none_is");
    });

} // namespace

// What each command may ask of the file system: the calls of a Load, and of an Apply of 1, 10 and
// 35 rows, each kind against its budget. A command that reads a field again, asks for the same
// thing twice or opens more than it needs goes over, which shows here before it shows in time.

#include "faulty_file_access.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/edit_session.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

using namespace romtext;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
using romtext::testing::FileCalls;
using romtext::testing::nameOf;

using Calls = std::map<FileCall, int>;

// How many calls of each kind the seam has seen.
Calls callsOf(const FaultyFileAccess &files) {
    Calls calls;
    for (const FileCall call : FileCalls)
        calls[call] = files.callsOf(call);
    return calls;
}

// The calls made since before, each within its budget; a kind the budget leaves out has none.
void expectWithin(const FaultyFileAccess &files, const Calls &before, const Calls &budget) {
    for (const FileCall call : FileCalls) {
        const auto found = budget.find(call);
        EXPECT_LE(files.callsOf(call) - before.at(call), found == budget.end() ? 0 : found->second)
            << nameOf(call);
    }
}

constexpr int Rows = static_cast<int>(FieldCount);

class CallBudget : public ::testing::TestWithParam<int> {
protected:
    romtext::testing::SyntheticRom m_rom;
    // A fault that never strikes: the seam only counts.
    FaultyFileAccess m_files{SystemFileAccess(), {FileCall::Open, INT_MAX, {}, false}};
    ASCIIControl m_control{m_files};
    EditSession m_session{m_control};
};

TEST_F(CallBudget, LoadOpensEachFieldOnceAndLocksOnce) {
    const Calls before = callsOf(m_files);
    ASSERT_TRUE(m_session.Load(m_rom.path()).has_value());
    // One look for a journal; the command's own descriptor, locked; then an open, a check, a read
    // and a close a field.
    expectWithin(m_files, before,
                 {{FileCall::Lstat, 1},
                  {FileCall::Open, 1 + Rows},
                  {FileCall::Fstat, 1 + Rows},
                  {FileCall::Pread, Rows},
                  {FileCall::Close, 1 + Rows},
                  {FileCall::Flock, 1}});
}

TEST_P(CallBudget, ApplyReadsTheFieldsOnceAndWritesEachOnce) {
    const int edits = GetParam();
    ASSERT_TRUE(m_session.Load(m_rom.path()).has_value());
    for (int row = 0; row < edits; ++row)
        m_session.SetText(static_cast<std::size_t>(row), "Q");
    const Calls before = callsOf(m_files);
    const auto written = m_session.Apply(IfChanged::Refuse);
    ASSERT_TRUE(written.has_value());
    ASSERT_EQ(written->written.count(), static_cast<std::size_t>(edits));
    // The command's descriptor, locked, and one read of every field's span; the journal's folder
    // and the journal, written whole and flushed with its folder; an open, a check, a write and a
    // close a field; the image flushed; the journal removed and its folder flushed again.
    expectWithin(m_files, before,
                 {{FileCall::Lstat, 1},
                  {FileCall::Open, 3 + edits},
                  {FileCall::Fstat, 1 + edits},
                  {FileCall::Flock, 1},
                  {FileCall::Pread, 1},
                  {FileCall::Write, 1},
                  {FileCall::Pwrite, edits},
                  {FileCall::Fdatasync, 2},
                  {FileCall::Fsync, 2},
                  {FileCall::Unlink, 1},
                  {FileCall::Close, 3 + edits}});
}

INSTANTIATE_TEST_SUITE_P(Rows, CallBudget, ::testing::Values(1, 10, Rows),
                         [](const auto &testCase) {
                             return std::to_string(testCase.param) + "Rows";
                         });

} // namespace

// The tool's words for every kind of failure the core reports: a whole clause naming the file,
// and the box only where the failure is about that box's bytes.

#include "cli/problem.h"

#include "romtext/tests/error_output.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using romtext::FieldError;
using romtext::FieldFailure;

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores; said is compared as a whole.
struct DescribeCase {
    std::string name;
    FieldError error;
    std::string said;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DescribeCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

// The row counts from 0 while the messages count boxes from 1, so row 34 is reported as box 35.
// Without a row the failure concerns the file as a whole, and a systemError of 0 is for kinds
// whose message quotes no system error.
FieldError failure(FieldFailure kind, std::optional<std::size_t> row = std::nullopt,
                   int systemError = 0) {
    return romtext::testing::errorOf(kind, "game.sfc", row, systemError);
}

// Takes and returns the error by value so that calls can nest inside the table below. Which
// numbers show up depends on the kind: TooShort tells position and fileSize, FileSizeLimit tells
// position and limit, and the table passes 0 for the one not used.
FieldError withNumbers(FieldError error, std::int64_t position, std::int64_t fileSize,
                       std::int64_t limit) {
    error.position = position;
    error.fileSize = fileSize;
    error.limit = limit;
    return error;
}

// Changes the access alone: the same CannotOpen kind then says "for writing" where an untouched
// failure says "for reading".
FieldError forWriting(FieldError error) {
    error.access = romtext::Access::Write;
    return error;
}

class Describing : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(Describing, SaysWhatFailedInTheToolsWords) {
    // An exact match: the text carries neither the program's name in front nor a line break at the
    // end, which the complete error output of a run does have.
    EXPECT_EQ(cli::Describe(GetParam().error), GetParam().said);
}

// TooShort appears with and without a row because the sentence changes: with row 34 it names box
// 35 and its field, without one it speaks of the fields together. The two write failures differ in
// their ending, which tells the user whether the old bytes are back. The words after the colon are
// the system's own text for the errno value, so these expectations depend on the C library's
// wording.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Describing,
    ::testing::Values(
        DescribeCase{"NoImage", failure(FieldFailure::NoImageOpen), "no ROM image was given"},
        DescribeCase{"OpenForReading", failure(FieldFailure::CannotOpen, std::nullopt, ENOENT),
                     "cannot open game.sfc for reading: No such file or directory"},
        DescribeCase{"OpenForWriting",
                     forWriting(failure(FieldFailure::CannotOpen, std::nullopt, EACCES)),
                     "cannot open game.sfc for writing: Permission denied"},
        DescribeCase{"NotARegularFile", failure(FieldFailure::NotRegularFile),
                     "game.sfc is not a regular file"},
        DescribeCase{"TooShortForABox",
                     withNumbers(failure(FieldFailure::TooShort, 34), 312541, 312540, 0),
                     "game.sfc is too short for box 35: it has 312540 bytes, but the box's field "
                     "reaches position 312541"},
        DescribeCase{"TooShortForTheFields",
                     withNumbers(failure(FieldFailure::TooShort), 311918, 1024, 0),
                     "game.sfc is too short: it has 1024 bytes, but the fields reach position "
                     "311918"},
        DescribeCase{"FileSizeLimit",
                     withNumbers(failure(FieldFailure::FileSizeLimit, 1), 311935, 0, 51200),
                     "this process may not write past byte 51200 of a file (its file-size "
                     "limit, ulimit -f), but box 2 of game.sfc reaches position 311935"},
        DescribeCase{"ReplacedMeanwhile", failure(FieldFailure::ReplacedMeanwhile),
                     "another file took the place of game.sfc while it was being worked on"},
        DescribeCase{"ReadOfABox", failure(FieldFailure::CannotRead, 6, EIO),
                     "cannot read box 7 of game.sfc: Input/output error"},
        DescribeCase{"WriteOfABox", failure(FieldFailure::CannotWrite, 32, ENOSPC),
                     "cannot write box 33 of game.sfc: No space left on device; its old bytes "
                     "are back in place"},
        DescribeCase{"WriteNotPutBack", failure(FieldFailure::CannotWriteNorRestore, 32, EIO),
                     "cannot write box 33 of game.sfc: Input/output error, and its old bytes "
                     "could not all be put back"},
        DescribeCase{"Lock", failure(FieldFailure::CannotLock, std::nullopt, ENOMEM),
                     "cannot lock game.sfc: Cannot allocate memory"},
        DescribeCase{"AWriterInTheWay", failure(FieldFailure::LockedByWriter),
                     "another program is writing game.sfc"},
        DescribeCase{"AReaderInTheWay", failure(FieldFailure::LockedByReader),
                     "another program is reading game.sfc"},
        DescribeCase{"Flush", failure(FieldFailure::CannotFlush, std::nullopt, EIO),
                     "cannot put the changes to game.sfc on the disk: Input/output error"},
        DescribeCase{"Close", failure(FieldFailure::CannotClose, std::nullopt, EIO),
                     "cannot close game.sfc: Input/output error"}),
    [](const auto &testCase) { return testCase.param.name; });

TEST(Describing, AChangeOnDiskSaysWhatChangedAndThatNothingWasWritten) {
    // One object collects the changes step by step, and nothing is reset in between. Each later
    // expectation therefore also shows which kind of change takes precedence when several are set.
    romtext::ChangedOnDisk changed{"game.sfc", false, {}, std::nullopt};
    changed.rows.set(3);
    EXPECT_EQ(cli::Describe(changed), "another program changed a field of game.sfc while it was "
                                      "being imported. Nothing was written.");
    // Row 3 is still set, so rows 3 and 4 make "2 fields"; a single row was worded as "a field",
    // without a number.
    changed.rows.set(4);
    EXPECT_EQ(cli::Describe(changed), "another program changed 2 fields of game.sfc while it was "
                                      "being imported. Nothing was written.");
    // Both rows remain set, yet the message speaks only of the cut: a shortened file outranks
    // changed fields.
    changed.cutShortTo = 312000;
    EXPECT_EQ(cli::Describe(changed), "another program cut game.sfc short to 312000 bytes while "
                                      "it was being imported. Nothing was written.");
    // The size and the rows are still set here too, and a replaced file outranks both.
    changed.replaced = true;
    EXPECT_EQ(cli::Describe(changed), "another file took the place of game.sfc while it was being "
                                      "imported. Nothing was written.");
}

} // namespace

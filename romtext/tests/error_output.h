/*
 * Turns failures into readable text for test output. Both printers build on nameOf: one prints a
 * bare kind, the other passes a whole FieldError through shown, which tests also stream into their
 * own messages. errorOf goes the other way and builds an error for a test to use as input.
 */
#pragma once

#include "romtext/field_error.h"

#include <ostream>
#include <string>

namespace romtext {

// A failure as a test's output shows it: its kind and numbers, so that a failing expectation
// says what the code reported.
inline std::string nameOf(FieldFailure kind) {
    // With no default label, a compiler that warns about unhandled enumerators can point out a
    // kind added without a name here.
    switch (kind) {
    case FieldFailure::NoImageOpen:
        return "NoImageOpen";
    case FieldFailure::InvalidPosition:
        return "InvalidPosition";
    case FieldFailure::CannotOpen:
        return "CannotOpen";
    case FieldFailure::CannotStat:
        return "CannotStat";
    case FieldFailure::NotRegularFile:
        return "NotRegularFile";
    case FieldFailure::TooShort:
        return "TooShort";
    case FieldFailure::FileSizeLimit:
        return "FileSizeLimit";
    case FieldFailure::ReplacedMeanwhile:
        return "ReplacedMeanwhile";
    case FieldFailure::CannotRead:
        return "CannotRead";
    case FieldFailure::CannotWrite:
        return "CannotWrite";
    case FieldFailure::CannotWriteNorRestore:
        return "CannotWriteNorRestore";
    case FieldFailure::CannotLock:
        return "CannotLock";
    case FieldFailure::LockedByWriter:
        return "LockedByWriter";
    case FieldFailure::LockedByReader:
        return "LockedByReader";
    case FieldFailure::CannotFlush:
        return "CannotFlush";
    case FieldFailure::CannotClose:
        return "CannotClose";
    case FieldFailure::JournalNotWritten:
        return "JournalNotWritten";
    case FieldFailure::JournalLeft:
        return "JournalLeft";
    case FieldFailure::JournalOfRunningWriter:
        return "JournalOfRunningWriter";
    case FieldFailure::JournalNotOfThisImage:
        return "JournalNotOfThisImage";
    }
    // Reached only by a value that matches no case above.
    return "?";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// FieldFailure; elsewhere a failed comparison would not show the name.
inline void PrintTo(FieldFailure kind, std::ostream *out) {
    *out << nameOf(kind);
}

inline std::string shown(const FieldError &error) {
    // Rows are 0-based in the error and 1-based in the text, so row 13 reads "at row 14". An error
    // about the whole image has no row and leaves that part out.
    std::string text = nameOf(error.kind) + " of " + error.file;
    if (error.row)
        text += " at row " + std::to_string(*error.row + 1);
    // These numbers are printed for every kind, whether or not they bear on it.
    text += " (first position " + std::to_string(error.firstPosition) + ", position " +
            std::to_string(error.position) + ", size " + std::to_string(error.fileSize) +
            ", limit " + std::to_string(error.limit) + ", errno " +
            std::to_string(error.systemError) + ")";
    return text;
}

inline void PrintTo(const FieldError &error, std::ostream *out) {
    *out << shown(error);
}

namespace testing {

// A failure of the given kind for the words of a report to be tested on.
inline FieldError errorOf(FieldFailure kind, std::string file,
                          std::optional<std::size_t> row = std::nullopt, int systemError = 0) {
    FieldError error;
    error.kind = kind;
    error.file = std::move(file);
    error.row = row;
    error.systemError = systemError;
    return error;
}

} // namespace testing

} // namespace romtext

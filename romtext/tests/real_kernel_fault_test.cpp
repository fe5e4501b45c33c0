// Failures the kernel itself makes, beyond the injected ones: a file-size limit, before a
// command and part-way through a write, and a process out of descriptors. Each runs in a forked
// child, so that the limit it sets never reaches the rest of the tests.

#include "romtext/tests/child_process.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/field_commands.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

using namespace romtext;
using romtext::testing::ChildOutcome;
using romtext::testing::ForwardingFileAccess;
using romtext::testing::FullRomSize;
using romtext::testing::inChild;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;

// The real file system, except that the write at one offset first lowers the process's
// file-size limit.
class LimitLoweredAtWrite final : public ForwardingFileAccess {
public:
    LimitLoweredAtWrite(off_t offset, rlim_t limit)
        : m_offset(offset)
        , m_limit(limit) {}

    ssize_t pwrite(int fd, const void *buffer, std::size_t count, off_t offset) override {
        if (offset == m_offset) {
            const rlimit fileSize{m_limit, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                return -1;
        }
        return ForwardingFileAccess::pwrite(fd, buffer, count, offset);
    }

private:
    off_t m_offset;
    rlim_t m_limit;
};

std::string describe(const FieldError &error) {
    return shown(error);
}

std::string describe(const std::expected<WriteReport, ApplyFailure> &result) {
    if (result)
        return "written";
    if (const auto *failure = std::get_if<WriteFailure>(&result.error()))
        return describe(failure->error);
    return "changed on disk";
}

class KernelFault : public ::testing::Test {
protected:
    void SetUp() override {
        m_control.setRomPath(m_rom.path());
        for (std::size_t row = 0; row < FieldCount; ++row) {
            m_boxes[row] = std::make_unique<StringTextBox>();
            m_pointers[row] = m_boxes[row].get();
        }
        auto loaded = ReadAllFields(m_control);
        ASSERT_TRUE(loaded.has_value());
        m_knowledge = std::move(loaded->knowledge);
    }

    void edit(std::size_t row, const std::string &text) {
        m_boxes[row]->setText(text);
        m_edited.set(row);
    }

    // Apply of the edited rows through control, over the image as it was loaded.
    [[nodiscard]] std::expected<WriteReport, ApplyFailure> apply(const ASCIIControl &control,
                                                                 const RowSet &edited) {
        return WriteEditedFields(control, m_pointers, edited, m_knowledge, IfChanged::Refuse);
    }

    // The image before, with the given rows' own bytes holding their boxes' texts.
    [[nodiscard]] Bytes withRowsWritten(const Bytes &before,
                                        const std::vector<std::size_t> &rows) const {
        Bytes expected = before;
        for (const std::size_t row : rows) {
            const auto first = static_cast<std::size_t>(FieldTable[row].firstPosition) - 1;
            const std::string text = m_boxes[row]->text();
            for (std::size_t i = 0; i <= static_cast<std::size_t>(OwnedLastIndex(row)); ++i) {
                expected.at(first + i) =
                    ASCIIControl::EncodeChar(i < text.size() ? text.substr(i, 1) : "")
                        .value_or(0x00);
            }
        }
        return expected;
    }

    SyntheticRom m_rom{FullRomSize + 64};
    ASCIIControl m_control;
    std::array<std::unique_ptr<StringTextBox>, FieldCount> m_boxes;
    FieldBoxes m_pointers{};
    RowSet m_edited;
    ImageKnowledge m_knowledge;
};

// The file-size limit: the kernel refuses a write at or past it even inside the file, cuts short
// a write that crosses it, and raises SIGXFSZ, which by default ends the process.
class FileSizeLimit : public KernelFault {
protected:
    void SetUp() override {
        KernelFault::SetUp();
        edit(2, "Three");
        edit(13, "Fourteen is long enough");
        edit(30, "Thirty one");
    }

    // Where the limit stands, counted from row 14's first byte.
    [[nodiscard]] static rlim_t intoRow14(std::int32_t bytes) {
        return static_cast<rlim_t>(FieldTable[13].firstPosition - 1) + static_cast<rlim_t>(bytes);
    }

    [[nodiscard]] static bool setLimit(rlim_t limit) {
        const rlimit fileSize{limit, RLIM_INFINITY};
        return ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
    }
};

struct LimitCase {
    std::string name;
    std::int32_t intoRow14; // bytes of row 14 below the limit
    std::size_t failingRow; // the edited row the limit stops, FieldCount when the edits fit
};

class FileSizeLimitCase : public FileSizeLimit, public ::testing::WithParamInterface<LimitCase> {};

// SIGXFSZ keeps its default action here: a write that met the limit would end the child.
TEST_P(FileSizeLimitCase, IsCheckedBeforeTheFirstByte) {
    const Bytes before = m_rom.bytes();
    const rlim_t limit = intoRow14(GetParam().intoRow14);
    const ChildOutcome outcome = inChild([&] {
        if (!setLimit(limit))
            return std::string("setrlimit failed");
        return describe(apply(m_control, m_edited));
    });

    ASSERT_TRUE(outcome.exitedNormally) << outcome.text;
    const std::size_t row = GetParam().failingRow;
    if (row == FieldCount) {
        EXPECT_EQ(outcome.text, "written");
        EXPECT_EQ(m_rom.bytes(), withRowsWritten(before, {2, 13, 30}));
        return;
    }
    FieldError expected;
    expected.kind = FieldFailure::FileSizeLimit;
    expected.file = m_rom.path();
    expected.row = row;
    expected.firstPosition = FieldTable[row].firstPosition;
    expected.limit = static_cast<std::int64_t>(limit);
    expected.position = FieldTable[row].firstPosition + OwnedLastIndex(row);
    EXPECT_EQ(outcome.text, shown(expected));
    EXPECT_EQ(m_rom.bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimitCase,
    ::testing::Values(LimitCase{"InsideAnEditedField", 5, 13},
                      LimitCase{"AtAnEditedFieldsFirstByte", 0, 13},
                      LimitCase{"OneByteShortOfTheLastEdit",
                                FieldTable[30].firstPosition + OwnedLastIndex(30) -
                                    FieldTable[13].firstPosition,
                                30},
                      LimitCase{"AtTheLastEditsEnd",
                                FieldTable[30].firstPosition + OwnedLastIndex(30) -
                                    FieldTable[13].firstPosition + 1,
                                FieldCount}),
    [](const auto &testCase) { return testCase.param.name; });

// The limit lowered after the check, as another process can do, right before row 14's write: the
// kernel cuts the write short and refuses the rest, and every field the command wrote goes back,
// row 3's before it included. With SIGXFSZ ignored the refusal is an error, not the end of the
// process.
TEST_F(FileSizeLimit, ThatStopsAWritePartWayPutsEveryFieldBack) {
    const Bytes before = m_rom.bytes();
    const ChildOutcome outcome = inChild([&] {
        static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
        LimitLoweredAtWrite files(static_cast<off_t>(intoRow14(0)), intoRow14(5));
        ASCIIControl control(files);
        control.setRomPath(m_rom.path());
        return describe(apply(control, m_edited));
    });

    ASSERT_TRUE(outcome.exitedNormally) << outcome.text;
    FieldError expected;
    expected.kind = FieldFailure::CannotWrite;
    expected.file = m_rom.path();
    expected.row = 13;
    expected.firstPosition = FieldTable[13].firstPosition;
    expected.systemError = EFBIG;
    EXPECT_EQ(outcome.text, shown(expected));
    EXPECT_EQ(m_rom.bytes(), before);
}

TEST_F(KernelFault, NoFreeDescriptorFailsLoadAndApplyBeforeAnyByte) {
    edit(0, "First");
    edit(34, "Last");
    const Bytes before = m_rom.bytes();

    const ChildOutcome outcome = inChild([&] {
        // One Load and one Apply with nothing edited first: the undefined-behaviour sanitizer
        // checks each dynamic type once through a pipe of its own, which it could not open later.
        if (!ReadAllFields(m_control) || !apply(m_control, RowSet()))
            return std::string("the image does not load");
        // The lowest free descriptor becomes the limit, so no open can succeed.
        const int lowest = ::dup(0);
        ::close(lowest);
        const rlimit descriptors{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
        if (lowest < 0 || ::setrlimit(RLIMIT_NOFILE, &descriptors) != 0)
            return std::string("setrlimit failed");
        const auto loaded = ReadAllFields(m_control);
        return (loaded ? std::string("read") : describe(loaded.error())) + "\n" +
               describe(apply(m_control, m_edited));
    });

    ASSERT_TRUE(outcome.exitedNormally) << outcome.text;
    // A problem of the whole image, which names no field.
    FieldError reading;
    reading.kind = FieldFailure::CannotOpen;
    reading.file = m_rom.path();
    reading.firstPosition = FieldTable.front().firstPosition;
    reading.systemError = EMFILE;
    FieldError writing = reading;
    writing.access = Access::Write;
    EXPECT_EQ(outcome.text, shown(reading) + "\n" + shown(writing));
    EXPECT_EQ(m_rom.bytes(), before);
}

} // namespace

// Drives Load (ReadAllFields) and Apply (WriteEditedFields) with a failure injected at every call
// the file-access seam sees, one run per call number, until a run completes without meeting the
// fault, and judges each run's outcome byte by byte: what the file holds, what the command says it
// did, what it now knows of the image, and that the next Apply finishes the save. Works as root,
// where permission bits stop nothing.

#include "faulty_file_access.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/field_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>

namespace {

using namespace romtext;
using romtext::testing::Fault;
using romtext::testing::FaultyFileAccess;
using romtext::testing::FileCall;
using romtext::testing::FileCalls;
using romtext::testing::FullRomSize;
using romtext::testing::nameOf;
using romtext::testing::openDescriptorCount;
using romtext::testing::ShortTransfer;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;

// The calls a shape of fault can strike.
enum class Strikes {
    AnyCall,
    Transfers, // only a read or a write can move part of its bytes or be interrupted
    Locks,     // only a lock can find another process's lock in its way
};

// How a fault behaves from the call it first strikes.
struct Shape {
    std::string name;
    std::vector<int> effects;
    bool lastRepeats;
    Strikes strikes;
};

const std::vector<Shape> &shapes() {
    static const std::vector<Shape> all{
        {"fails once", {EIO}, false, Strikes::AnyCall},
        {"fails from then on", {EIO}, true, Strikes::AnyCall},
        {"is interrupted once", {EINTR}, false, Strikes::Transfers},
        {"moves half once", {ShortTransfer}, false, Strikes::Transfers},
        {"moves half from then on", {ShortTransfer}, true, Strikes::Transfers},
        {"moves half, then the disk is full once",
         {ShortTransfer, ENOSPC},
         false,
         Strikes::Transfers},
        {"moves half, then the disk is full from then on",
         {ShortTransfer, ENOSPC},
         true,
         Strikes::Transfers},
        {"finds the file locked once", {EWOULDBLOCK}, false, Strikes::Locks},
        {"finds the file locked from then on", {EWOULDBLOCK}, true, Strikes::Locks},
    };
    return all;
}

// The calls a Load makes.
constexpr std::array<FileCall, 6> LoadCalls{FileCall::Lstat, FileCall::Open,  FileCall::Fstat,
                                            FileCall::Pread, FileCall::Close, FileCall::Flock};

// Whether the shape can strike the call, where transfers are the calls that move bytes.
bool strikes(const Shape &shape, FileCall call, std::initializer_list<FileCall> transfers) {
    switch (shape.strikes) {
    case Strikes::AnyCall:
        return true;
    case Strikes::Transfers:
        return std::ranges::find(transfers, call) != transfers.end();
    case Strikes::Locks:
        return call == FileCall::Flock;
    }
    return false;
}

// Far more calls than any command makes: a loop that gets here never ends.
constexpr int CallLimit = 2000;

Bytes fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(std::filesystem::file_size(path));
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void putBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::in);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// A row's whole field as the image holds it.
Bytes rowIn(const Bytes &image, std::size_t row) {
    const auto first = image.begin() + FieldTable.at(row).firstPosition - 1;
    return {first, first + FieldTable.at(row).byteCount()};
}

FileIdentity identityOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return {status.st_dev, status.st_ino};
}

// One letter a row, then 0x00: every byte a new text writes differs from the old one.
std::string oldText(std::size_t row) {
    return romtext::testing::rowLetter(row);
}

// Digits only, shifted by row, filling every byte.
std::string newText(std::size_t row) {
    std::string text;
    for (int i = 0; i < FieldTable.at(row).byteCount(); ++i)
        text += static_cast<char>('0' + (row + static_cast<std::size_t>(i)) % 10);
    return text;
}

class FaultLoop : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t row = 0; row < FieldCount; ++row)
            m_rom.putField(row, oldText(row));
        m_old = fileBytes(m_rom.path());
    }

    // Every run of one fault shape at every call number, until the fault is no longer met; gives
    // how many runs met it.
    template <typename Run> int loop(FileCall call, const Shape &shape, Run run) {
        int struck = 0;
        for (int nth = 1; nth < CallLimit; ++nth) {
            SCOPED_TRACE(nameOf(call) + " call " + std::to_string(nth) + " " + shape.name);
            putBytes(m_rom.path(), m_old);
            FaultyFileAccess files(SystemFileAccess(),
                                   Fault{call, nth, shape.effects, shape.lastRepeats});
            ASCIIControl control(files);
            control.setRomPath(m_rom.path());
            const std::size_t descriptors = openDescriptorCount();
            run(files, control);
            EXPECT_EQ(files.openDescriptors(), 0U);
            EXPECT_EQ(openDescriptorCount(), descriptors);
            if (!files.struck() || ::testing::Test::HasFailure())
                return struck;
            ++struck;
        }
        ADD_FAILURE() << "the fault loop did not end";
        return struck;
    }

    // The checks every failed command shares: the error names the file and, when the fault met
    // a row's bytes (a read or a write of them), that row; a failure of the whole image (it does
    // not open, stat, lock, flush or close) names none. It carries the errno of a hard failure.
    void expectNamed(const FieldError &error, FileCall call, const FaultyFileAccess &files,
                     std::optional<std::size_t> row) const {
        EXPECT_EQ(error.file, m_rom.path());
        const bool aboutTheRow = call == FileCall::Pread || call == FileCall::Pwrite;
        EXPECT_EQ(error.row, aboutTheRow ? row : std::nullopt) << shown(error);
        if (row) {
            EXPECT_EQ(error.firstPosition, FieldTable.at(*row).firstPosition) << shown(error);
        }
        if (files.failedHard()) {
            EXPECT_EQ(error.systemError, files.hardError()) << shown(error);
        } else if (call == FileCall::Flock) {
            EXPECT_EQ(error.kind, FieldFailure::LockedByWriter) << shown(error);
        }
    }

    // What Load knows of the image, read without faults.
    [[nodiscard]] ImageKnowledge knowledge() const {
        ASCIIControl plain;
        plain.setRomPath(m_rom.path());
        auto loaded = ReadAllFields(plain);
        EXPECT_TRUE(loaded.has_value());
        return loaded ? std::move(loaded->knowledge) : ImageKnowledge{};
    }

    SyntheticRom m_rom{FullRomSize + 64};
    Bytes m_old;
};

TEST_F(FaultLoop, LoadFailsWholeNamingTheFieldAndChangesNothing) {
    ASCIIControl plain;
    plain.setRomPath(m_rom.path());
    const auto expected = ReadAllFields(plain);
    ASSERT_TRUE(expected.has_value());

    int struck = 0;
    for (const FileCall call : LoadCalls) {
        for (const Shape &shape : shapes()) {
            if (!strikes(shape, call, {FileCall::Pread}))
                continue;
            struck += loop(call, shape, [&](const FaultyFileAccess &files, ASCIIControl &control) {
                const auto loaded = ReadAllFields(control);
                EXPECT_EQ(fileBytes(m_rom.path()), m_old);
                // A journal's name that cannot be looked at is said, and the load goes on.
                if (files.failedHard() && call != FileCall::Lstat) {
                    EXPECT_FALSE(loaded.has_value());
                }
                if (loaded) {
                    EXPECT_EQ(loaded->texts, expected->texts);
                    EXPECT_EQ(loaded->knowledge.identity, expected->knowledge.identity);
                    EXPECT_EQ(loaded->knowledge.rowBytes, expected->knowledge.rowBytes);
                    return;
                }
                ASSERT_TRUE(files.struck());
                // The load's own descriptor, opened first, names the first row when the file
                // does not open or stat, and no row when it does not lock or close; then each
                // row opens the file once, so the opens made tell the row the fault met.
                std::optional<std::size_t> row;
                if (!files.struckFirstDescriptor())
                    row = static_cast<std::size_t>(files.opensAtFault() - 2);
                else if (call == FileCall::Open || call == FileCall::Fstat)
                    row = 0;
                expectNamed(loaded.error(), call, files, row);
            });
            if (HasFailure())
                return;
        }
    }
    std::cout << "fault loop: Load met " << struck << " injected faults\n";
    EXPECT_GT(struck, 0);
}

struct EditSet {
    std::string name;
    std::vector<std::size_t> rows; // 0-based, ascending
};

void PrintTo(const EditSet &set, std::ostream *out) {
    *out << set.name;
}

class ApplyFaultLoop : public FaultLoop, public ::testing::WithParamInterface<EditSet> {
protected:
    void SetUp() override {
        FaultLoop::SetUp();
        for (std::size_t row = 0; row < FieldCount; ++row) {
            m_boxes[row] = std::make_unique<StringTextBox>(oldText(row));
            m_pointers[row] = m_boxes[row].get();
        }
        for (const std::size_t row : GetParam().rows) {
            m_boxes[row]->setText(newText(row));
            m_edited.set(row);
        }
        // The bytes a run without faults writes.
        ASCIIControl plain;
        plain.setRomPath(m_rom.path());
        ImageKnowledge known = knowledge();
        ASSERT_TRUE(
            WriteEditedFields(plain, m_pointers, m_edited, known, IfChanged::Refuse).has_value());
        m_new = fileBytes(m_rom.path());
    }

    // The names in the image's folder: the image, and a journal while one stands.
    [[nodiscard]] std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto &entry : std::filesystem::directory_iterator(m_rom.dir()))
            all.insert(entry.path().filename().string());
        return all;
    }

    [[nodiscard]] bool journalStands() const { return names().size() > 1; }

    // A Load without faults, which settles a journal the command left.
    void loadSettling() const {
        ASCIIControl plain;
        plain.setRomPath(m_rom.path());
        const auto loaded = ReadAllFields(plain);
        ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
        if (const auto &left = loaded->journal.left) {
            ADD_FAILURE() << shown(*left);
        }
        EXPECT_FALSE(journalStands());
    }

    // The knowledge an Apply leaves holds the file, and every row's bytes as the file holds them.
    void expectKnowsTheFile(const ImageKnowledge &known) const {
        const Bytes now = fileBytes(m_rom.path());
        for (std::size_t row = 0; row < FieldCount; ++row)
            EXPECT_EQ(known.rowBytes.at(row), rowIn(now, row)) << "row " << row + 1;
        EXPECT_EQ(known.identity, identityOf(m_rom.path()));
    }

    // Nothing was lost: the next Apply of the same edits writes them all, and takes nothing the
    // failed one did for a change by someone else.
    void expectTheNextApplyFinishes(ImageKnowledge &known) const {
        ASCIIControl plain;
        plain.setRomPath(m_rom.path());
        const auto again = WriteEditedFields(plain, m_pointers, m_edited, known, IfChanged::Refuse);
        EXPECT_TRUE(again.has_value());
        EXPECT_EQ(fileBytes(m_rom.path()), m_new);
        EXPECT_FALSE(journalStands());
    }

    std::array<std::unique_ptr<StringTextBox>, FieldCount> m_boxes;
    FieldBoxes m_pointers{};
    RowSet m_edited;
    Bytes m_new;
};

// Whatever call fails, and however, the image ends up exactly as it was or exactly as the edits
// make it, once the next Load has settled a journal the command had to leave.
TEST_P(ApplyFaultLoop, WritesEveryEditOrNone) {
    int struck = 0;
    for (const FileCall call : FileCalls) {
        for (const Shape &shape : shapes()) {
            if (!strikes(shape, call,
                         {FileCall::Pread, FileCall::Pwrite, FileCall::Read, FileCall::Write}))
                continue;
            struck += loop(call, shape, [&](const FaultyFileAccess &files, ASCIIControl &control) {
                ImageKnowledge known = knowledge();
                const auto written =
                    WriteEditedFields(control, m_pointers, m_edited, known, IfChanged::Refuse);
                if (written) {
                    EXPECT_EQ(fileBytes(m_rom.path()), m_new);
                    EXPECT_EQ(written->written, m_edited);
                    expectKnowsTheFile(known);
                    // A journal that could not be removed is found done.
                    loadSettling();
                    EXPECT_EQ(fileBytes(m_rom.path()), m_new);
                    return;
                }
                ASSERT_TRUE(files.struck());
                const auto *failure = std::get_if<WriteFailure>(&written.error());
                ASSERT_NE(failure, nullptr) << "a fault taken for a change on disk";
                const FieldError &error = failure->error;
                EXPECT_EQ(error.file, m_rom.path());
                if (files.failedHard() && error.systemError != 0) {
                    EXPECT_EQ(error.systemError, files.hardError()) << shown(error);
                }
                if (error.row) {
                    EXPECT_TRUE(m_edited[*error.row]) << shown(error);
                }
                EXPECT_EQ(failure->journalKept, journalStands()) << shown(error);
                if (failure->journalKept)
                    loadSettling();
                EXPECT_EQ(fileBytes(m_rom.path()), m_old) << shown(error);
                EXPECT_FALSE(journalStands());
                expectKnowsTheFile(known);
                expectTheNextApplyFinishes(known);
            });
            if (HasFailure())
                return;
        }
    }
    std::cout << "fault loop: Apply (" << GetParam().name << ") met " << struck
              << " injected faults\n";
    EXPECT_GT(struck, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ApplyFaultLoop,
    ::testing::Values(EditSet{"OverlappingPairsAndTheLastRow", {1, 2, 13, 30, 31, 32, 34}},
                      EditSet{"EveryRow", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                           12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                           24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}}),
    [](const auto &testCase) { return testCase.param.name; });

} // namespace

// The write journal: what its file holds, what a command cut off anywhere leaves once the next
// Load has settled it (the image exactly as it was or exactly as the command meant it, and nothing
// beside it), and how a journal found beside an image is settled, left or refused.

#include "faulty_file_access.h"
#include "romtext/tests/error_output.h"
#include "romtext/tests/forwarding_file_access.h"
#include "romtext/tests/memory_disk.h"
#include "romtext/tests/synthetic_rom.h"

#include "romtext/edit_session.h"
#include "romtext/journal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using namespace romtext;
using romtext::testing::encoded;
using romtext::testing::MemoryDisk;
using romtext::testing::rowLetter;
using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;

// The entries stand in rising position and apart: the first covers 311905 and 311906, the second
// starts at 312538. The ordering test below breaks first the one rule and then the other.
Journal sampleJournal() {
    return Journal{std::int64_t{512} * 1024,
                   "0b0c1d2e-3f40-5162-7384-95a6b7c8d9ea",
                   4242,
                   {{311905, {0x71, 0x00}, {0x72, 0x73}}, {312538, {0x01, 0x02, 0x03}, {4, 5, 6}}}};
}

// An image in the root keeps "/" as its folder and a bare name gets ".", since an empty path could
// not be opened as a folder.
TEST(JournalFile, StandsBesideTheImageUnderItsName) {
    EXPECT_EQ(JournalPath("roms/game.sfc"), "roms/.game.sfc.varnook-journal");
    EXPECT_EQ(JournalPath("/game.sfc"), "/.game.sfc.varnook-journal");
    EXPECT_EQ(JournalPath("game.sfc"), ".game.sfc.varnook-journal");
    EXPECT_EQ(JournalFolder("roms/game.sfc"), "roms");
    EXPECT_EQ(JournalFolder("/game.sfc"), "/");
    EXPECT_EQ(JournalFolder("game.sfc"), ".");
}

TEST(JournalFile, ReadsBackWhatWasWrittenAndNothingCutShortOrDamaged) {
    const Journal journal = sampleJournal();
    const Bytes bytes = EncodeJournal(journal);
    EXPECT_EQ(DecodeJournal(bytes), journal);
    // Takes each proper prefix, from the empty file up to one byte short of the whole, as a write
    // cut off part-way could leave it.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeJournal(std::span(bytes).first(size)).has_value()) << size;
    // Flips a single bit in one byte at a time, so a change in the header, a length or a text has
    // to be noticed just as one in the entries' bytes.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        Bytes damaged = bytes;
        damaged[at] ^= 0x10;
        EXPECT_FALSE(DecodeJournal(damaged).has_value()) << at;
    }
}

// The journal is encoded after it is changed, so its bytes are whole and the refusal has to come
// from the entries' positions.
TEST(JournalFile, RefusesEntriesOutOfOrderOrOverlapping) {
    Journal journal = sampleJournal();
    std::swap(journal.entries[0], journal.entries[1]);
    EXPECT_FALSE(DecodeJournal(EncodeJournal(journal)).has_value());
    journal = sampleJournal();
    // The second entry now starts at 311906, the last byte of the first one, so an overlap of one
    // byte is enough for a refusal.
    journal.entries[1].position = journal.entries[0].position + 1;
    EXPECT_FALSE(DecodeJournal(EncodeJournal(journal)).has_value());
}

// A command cut off at every call it makes in turn, by a kill or a power cut.
struct CutCase {
    std::string name;
    // Passed to MemoryDisk::restart, which decides what of the cut command's work the next Load
    // finds.
    MemoryDisk::Stop stop;
    std::vector<std::size_t> rows; // edited, 0-based
};

void PrintTo(const CutCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class CutOff : public ::testing::TestWithParam<CutCase> {};

// Runs the same Load, edit and Apply on a new disk in each pass, stopping one call later each
// time. After a cut, a new session loads the image, which must then equal old or edited as a
// whole.
TEST_P(CutOff, LeavesTheImageOldOrNewAndNothingBesideIt) {
    // The 16 bytes past the full size and the 0xEE between the fields belong to no row, so a stray
    // write there shows up when whole images are compared.
    Bytes old(romtext::testing::FullRomSize + 16, 0xEE);
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const Bytes text =
            encoded(rowLetter(row), static_cast<std::size_t>(OwnedLastIndex(row)) + 1);
        // Positions in FieldTable count from 1, hence the 1 taken off to reach the byte in the
        // vector.
        std::ranges::copy(text, old.begin() + FieldTable[row].firstPosition - 1);
    }
    // What a finished Apply must leave: the old image with the edited rows' texts laid over it,
    // built here without the session so that the two can be compared.
    Bytes edited = old;
    for (const std::size_t row : GetParam().rows) {
        const Bytes text =
            encoded("Cut" + std::to_string(row), static_cast<std::size_t>(OwnedLastIndex(row)) + 1);
        std::ranges::copy(text, edited.begin() + FieldTable[row].firstPosition - 1);
    }

    int cuts = 0;
    int restores = 0; // Loads that put back fields a cut write had changed
    int oldAfter = 0; // cuts after which the image was as it was
    int newAfter = 0; // cuts after which it held every edit
    // There is no end condition, as the number of calls is not known beforehand. If the Apply
    // makes 20 calls, passes 1 to 20 are cut and pass 21 runs through and leaves the loop.
    for (int at = 1;; ++at) {
        SCOPED_TRACE("cut at call " + std::to_string(at));
        MemoryDisk disk;
        disk.put("game.sfc", old);
        ASCIIControl control(disk);
        EditSession session(control);
        ASSERT_TRUE(session.Load(disk.pathOf("game.sfc")).has_value());
        for (const std::size_t row : GetParam().rows)
            session.SetText(row, "Cut" + std::to_string(row));
        // Set after the Load, so that the cut falls in the Apply and the session has its knowledge
        // of the image by then.
        disk.stopAt(at);
        const auto written = session.Apply(IfChanged::Refuse);
        // The command got through before the stop was reached, so every cut point has been tried.
        // This pass also checks the plain result, without a cut.
        if (!disk.stopped()) {
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(disk.bytes("game.sfc"), edited);
            break;
        }
        ++cuts;
        disk.restart(GetParam().stop);
        // A new control and session stand for the program started again: nothing the cut session
        // remembered may help in settling the journal.
        ASCIIControl nextControl(disk);
        EditSession next(nextControl);
        const auto loaded = next.Load(disk.pathOf("game.sfc"));
        ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
        // The journal must be settled here, not reported as left. The failure is noted without
        // ending the test, so the checks on the image still run.
        if (const auto &left = loaded->left) {
            ADD_FAILURE() << shown(*left);
        }
        restores += loaded->restored.any() ? 1 : 0;
        const auto now = disk.bytes("game.sfc");
        ASSERT_TRUE(now == old || now == edited) << "a command cut off left some fields new";
        // The two images differ, and the assertion above allows no third, so each cut that gets
        // here adds to exactly one of the two counts.
        oldAfter += now == old ? 1 : 0;
        newAfter += now == edited ? 1 : 0;
        EXPECT_EQ(disk.names(), std::set<std::string>{"game.sfc"});
        // What the Load settled on is on the device: after a power cut now, the image is the
        // same, and a journal whose removal had not reached the device is found done.
        disk.restart(MemoryDisk::Stop::PowerCut);
        EXPECT_EQ(disk.bytes("game.sfc"), now) << "the settled image was not flushed";
        ASCIIControl lastControl(disk);
        EditSession last(lastControl);
        const auto again = last.Load(disk.pathOf("game.sfc"));
        ASSERT_TRUE(again.has_value()) << shown(again.error());
        // Rows put back again would mean that the first Load had removed or passed over the
        // journal before its own writes were on the device.
        EXPECT_FALSE(again->restored.any());
        EXPECT_EQ(disk.bytes("game.sfc"), now);
        EXPECT_EQ(disk.names(), std::set<std::string>{"game.sfc"});
        // Ends the test with a failure if the Apply is still being cut at pass 1000, where the
        // loop would otherwise go on without end.
        ASSERT_LT(at, 1000) << "the command never ended";
    }
    std::cout << GetParam().name << ": cut at " << cuts << " calls: " << oldAfter
              << " left it old (" << restores << " put back by the next Load), " << newAfter
              << " new\n";
    // The cuts fell on both sides of the moment the write is done; a kill between two rows'
    // writes leaves a row to put back.
    EXPECT_GT(oldAfter, 0);
    EXPECT_GT(newAfter, 0);
    // With one row a kill need not leave a mix of old and new fields, so restored rows are
    // demanded only where several rows are written.
    if (GetParam().stop == MemoryDisk::Stop::Kill && GetParam().rows.size() > 1) {
        EXPECT_GT(restores, 0);
    }
}

// Both sets of rows, 0-based, run under both kinds of stop, since a power cut can lose writes that
// a kill leaves in place.
INSTANTIATE_TEST_SUITE_P(
    Stops, CutOff,
    ::testing::Values(
        CutCase{"KilledWithOneRow", MemoryDisk::Stop::Kill, {13}},
        CutCase{"KilledWithOverlappingRows", MemoryDisk::Stop::Kill, {1, 2, 31, 34}},
        CutCase{"PowerCutWithOneRow", MemoryDisk::Stop::PowerCut, {13}},
        CutCase{"PowerCutWithOverlappingRows", MemoryDisk::Stop::PowerCut, {1, 2, 31, 34}}),
    [](const auto &testCase) { return testCase.param.name; });

// An image with a text in every row, and a journal of a write of new texts over rows 4 and 14
// beside it, as a command cut off would have left it.
class FoundJournal : public ::testing::Test {
protected:
    static constexpr std::size_t First = 3;
    static constexpr std::size_t Second = 13;

    // Leaves the old image on disk and builds the journal in memory only. Each test then puts the
    // image and the journal bytes it needs in place before it calls load().
    void SetUp() override {
        for (std::size_t row = 0; row < FieldCount; ++row)
            m_rom.putField(row, rowLetter(row));
        m_old = m_rom.bytes();
        m_journal.imageSize = static_cast<std::int64_t>(m_old.size());
        // With this boot's id the writer's process id counts; under another boot's id it is
        // ignored, as a test below shows. The writer must therefore be a process that has ended,
        // or the journal would be left as a running writer's.
        m_journal.bootId = SystemFileAccess().bootId();
        m_journal.writer = goneProcess();
        // First comes before Second so that the entries rise in position, which DecodeJournal
        // insists on.
        for (const std::size_t row : {First, Second}) {
            const auto count = static_cast<std::size_t>(OwnedLastIndex(row)) + 1;
            const auto first = m_old.begin() + FieldTable[row].firstPosition - 1;
            // The old bytes are copied from the image itself and the new ones are made to the same
            // length, so each entry describes a whole field before and after the write.
            m_journal.entries.push_back({FieldTable[row].firstPosition,
                                         Bytes(first, first + static_cast<std::ptrdiff_t>(count)),
                                         encoded("New", count)});
        }
    }

    // The id of a process that has ended.
    static std::int64_t goneProcess() {
        // The child leaves through _exit, without running the test program's exit handlers.
        // Waiting for it matters: until then it is a zombie, and its id would still name an
        // existing process.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    // Takes raw bytes rather than a Journal, so that a test can also put down a file cut short. An
    // earlier journal is replaced, and the stream is closed on return, before a Load reads the
    // file.
    void putJournal(const Bytes &bytes) const {
        std::ofstream out(JournalPath(m_rom.path()), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // The image with the given rows holding the journal's new bytes.
    [[nodiscard]] Bytes withNew(std::initializer_list<std::size_t> rows) const {
        // Rows are matched to entries by position, so a row the journal does not hold changes
        // nothing. Asking for First alone gives a half-done write, asking for both a finished one.
        Bytes image = m_old;
        for (const JournalEntry &entry : m_journal.entries) {
            for (const std::size_t row : rows) {
                if (FieldTable[row].firstPosition == entry.position)
                    std::ranges::copy(entry.newBytes, image.begin() + entry.position - 1);
            }
        }
        return image;
    }

    void putImage(const Bytes &bytes) const { m_rom.put(1, bytes); }

    [[nodiscard]] bool journalStands() const {
        return std::filesystem::exists(JournalPath(m_rom.path()));
    }

    // Goes through the fixture's session, so a test can go on to edit and apply in the session
    // that met the journal.
    [[nodiscard]] std::expected<JournalOutcome, FieldError> load() {
        return m_session.Load(m_rom.path());
    }

    SyntheticRom m_rom{romtext::testing::FullRomSize + 8};
    Bytes m_old;
    Journal m_journal;
    ASCIIControl m_control;
    // Declared after m_control, from which it is built, as members are constructed in the order of
    // their declaration.
    EditSession m_session{m_control};
};

// Row First holds its new bytes and Second still its old ones, so the write was not done. Only the
// row that had changed is reported as restored.
TEST_F(FoundJournal, OfAWriteCutOffHalfWayIsUndone) {
    putImage(withNew({First}));
    putJournal(EncodeJournal(m_journal));
    const auto loaded = load();
    ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
    EXPECT_EQ(loaded->restored, RowSet().set(First));
    EXPECT_FALSE(loaded->left.has_value());
    EXPECT_EQ(m_rom.bytes(), m_old);
    EXPECT_FALSE(journalStands());
}

// Every entry's field holds its new bytes, so there is nothing to undo: the image keeps the new
// texts and only the journal goes.
TEST_F(FoundJournal, OfAWriteThatWasDoneIsRemoved) {
    const Bytes done = withNew({First, Second});
    putImage(done);
    putJournal(EncodeJournal(m_journal));
    const auto loaded = load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->restored.none());
    EXPECT_EQ(m_rom.bytes(), done);
    EXPECT_FALSE(journalStands());
}

// Half a journal does not decode and so names no bytes to put back. The image still holds the old
// texts from SetUp, as fields are not written before their journal is complete.
TEST_F(FoundJournal, CutShortWhileBeingWrittenIsRemovedWithoutTouchingTheImage) {
    const Bytes whole = EncodeJournal(m_journal);
    putJournal(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
    const auto loaded = load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->restored.none());
    EXPECT_FALSE(loaded->left.has_value());
    EXPECT_EQ(m_rom.bytes(), m_old);
    EXPECT_FALSE(journalStands());
}

// A journal left in place, the image untouched, and every Apply refused while it stands.
struct LeftCase {
    std::string name;
    // Changes the journal or the image in memory, before either is put on disk.
    std::function<void(Journal &journal, Bytes &image)> makes;
    // The kind expected twice: in what the Load reports as left, and in the later refusal of the
    // Apply.
    FieldFailure says;
};

void PrintTo(const LeftCase &testCase, std::ostream *out) {
    *out << testCase.name;
}

class FoundJournalLeft : public FoundJournal, public ::testing::WithParamInterface<LeftCase> {};

TEST_P(FoundJournalLeft, StaysAndKeepsEveryWriteOut) {
    // Starts from the half-done write that a Load would otherwise undo, so it is the case's own
    // change that keeps the journal in place.
    Bytes image = withNew({First});
    GetParam().makes(m_journal, image);
    putImage(image);
    putJournal(EncodeJournal(m_journal));
    const auto loaded = load();
    ASSERT_TRUE(loaded.has_value()) << shown(loaded.error());
    const std::optional<FieldError> &left = loaded->left;
    // FAIL returns from the test, so left is not read below when it is empty.
    if (!left)
        FAIL() << "the journal was settled";
    EXPECT_EQ(left->kind, GetParam().says) << shown(*left);
    EXPECT_EQ(m_rom.bytes(), image);
    EXPECT_TRUE(journalStands());

    // Row 20 is not among the journal's entries: the refusal holds for the whole image, not just
    // for the fields the journal covers.
    m_session.SetText(20, "Mine");
    const auto written = m_session.Apply(IfChanged::Refuse);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(std::get<WriteFailure>(written.error()).error.kind, GetParam().says);
    EXPECT_EQ(m_rom.bytes(), image);
    EXPECT_TRUE(journalStands());
}

INSTANTIATE_TEST_SUITE_P(
    Journals, FoundJournalLeft,
    ::testing::Values(LeftCase{"WhoseWriterStillRuns",
                               [](Journal &journal, Bytes &) { journal.writer = ::getppid(); },
                               FieldFailure::JournalOfRunningWriter},
                      LeftCase{"OfAnImageOfAnotherSize",
                               [](Journal &journal, Bytes &) { journal.imageSize += 512; },
                               FieldFailure::JournalNotOfThisImage},
                      LeftCase{"WhoseFieldHoldsOtherBytes",
                               [](Journal &journal, Bytes &image) {
                                   // The position counts from 1, so used as an index it reaches
                                   // the field's second byte: position 312538 would change the
                                   // byte at 312539. The field then matches neither its old nor
                                   // its new bytes.
                                   image.at(static_cast<std::size_t>(journal.entries[1].position)) =
                                       0x42;
                               },
                               FieldFailure::JournalNotOfThisImage}),
    [](const auto &testCase) { return testCase.param.name; });

// The parent process is running, so under this boot's id the journal would be left. Process ids
// mean nothing across a restart, so the other boot id lets it be settled.
TEST_F(FoundJournal, OfAnotherBootIsSettledWhateverItsProcessId) {
    m_journal.bootId = "another boot";
    m_journal.writer = ::getppid();
    putImage(withNew({First, Second}));
    putJournal(EncodeJournal(m_journal));
    ASSERT_TRUE(load().has_value());
    EXPECT_FALSE(journalStands());
}

// A writer's id no process can have is not cut down to one that names another process, or
// every process (-1 and 0 would ask about them all, and always find one running).
TEST_F(FoundJournal, OfAWriterIdPastAnyProcessIsSettled) {
    // Cut down to 32 bits, the first value would become -1 and the second 0.
    for (const std::int64_t writer : {std::int64_t{0xFFFFFFFF}, std::int64_t{1} << 32U}) {
        m_journal.writer = writer;
        putImage(withNew({First, Second}));
        putJournal(EncodeJournal(m_journal));
        ASSERT_TRUE(load().has_value());
        EXPECT_FALSE(journalStands()) << writer;
    }
}

// Where the old bytes cannot go back, the journal stays, the image is shown, and no Apply writes
// until putting back works.
TEST_F(FoundJournal, ThatCannotBePutBackStaysUntilItCan) {
    const Bytes half = withNew({First});
    putImage(half);
    putJournal(EncodeJournal(m_journal));
    // The old bytes go back through pwrite, so with that call failing the Load finds the journal
    // and reads the image but cannot undo the write.
    romtext::testing::FaultyFileAccess failing(
        SystemFileAccess(),
        romtext::testing::Fault{romtext::testing::FileCall::Pwrite, 1, {EIO}, true});
    ASCIIControl control(failing);
    EditSession session(control);
    const auto loaded = session.Load(m_rom.path());
    ASSERT_TRUE(loaded.has_value());
    const std::optional<FieldError> &left = loaded->left;
    if (!left)
        FAIL() << "the journal was settled";
    EXPECT_EQ(left->kind, FieldFailure::JournalLeft);
    EXPECT_EQ(left->systemError, EIO);
    // The session shows the field as it stands in the image, half-done write included, rather than
    // the old text from the journal.
    EXPECT_EQ(session.text(First).substr(0, 3), "New");
    session.SetText(20, "Mine");
    const auto written = session.Apply(IfChanged::Refuse);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(std::get<WriteFailure>(written.error()).error.kind, FieldFailure::JournalLeft);
    EXPECT_EQ(m_rom.bytes(), half);
    EXPECT_TRUE(journalStands());

    // The fixture's own session works on the real file system. As the journal was kept with its
    // old bytes, this Load can still undo the write that the failing one could not.
    const auto again = load();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->restored, RowSet().set(First));
    EXPECT_EQ(m_rom.bytes(), m_old);
}

// A journal that cannot be written stops the command before any field: nothing is written.
// The real file system, except that one of the calls that make the journal fails.
class JournalRefused final : public romtext::testing::ForwardingFileAccess {
public:
    JournalRefused(romtext::testing::FileCall call, int error)
        : m_call(call)
        , m_error(error) {}

    int open(const char *path, int flags, mode_t mode) override {
        // O_CREAT tells the journal from the image, which exists already and is opened without it.
        if ((flags & O_CREAT) != 0 && m_call == romtext::testing::FileCall::Open)
            return fail();
        const int fd = ForwardingFileAccess::open(path, flags, mode);
        // Remembered so that fdatasync can tell the journal from the image.
        if ((flags & O_CREAT) != 0)
            m_journal = fd;
        return fd;
    }
    ssize_t write(int fd, const void *buffer, std::size_t count) override {
        // No descriptor is checked, since the image's fields are written with pwrite and do not
        // come through here.
        return m_call == romtext::testing::FileCall::Write
                   ? fail()
                   : ForwardingFileAccess::write(fd, buffer, count);
    }
    int fdatasync(int fd) override {
        // A flush of the image's descriptor is passed on, so the failure falls on the journal's
        // flush alone.
        return fd == m_journal && m_call == romtext::testing::FileCall::Fdatasync
                   ? fail()
                   : ForwardingFileAccess::fdatasync(fd);
    }
    // Only a folder is flushed this way.
    int fsync(int fd) override {
        return m_call == romtext::testing::FileCall::Fsync ? fail()
                                                           : ForwardingFileAccess::fsync(fd);
    }

private:
    int fail() const {
        // Reports a failure as a system call does, with -1 and the cause in errno, from which the
        // command takes the systemError the test looks for.
        errno = m_error;
        return -1;
    }

    romtext::testing::FileCall m_call;
    int m_error;
    // Until a file is created this matches no open descriptor.
    int m_journal = -1;
};

struct JournalFault {
    std::string name;
    romtext::testing::FileCall call;
    int error;
};

void PrintTo(const JournalFault &testCase, std::ostream *out) {
    *out << testCase.name;
}

class UnwritableJournal : public FoundJournal,
                          public ::testing::WithParamInterface<JournalFault> {};

TEST_P(UnwritableJournal, WritesNothing) {
    JournalRefused failing(GetParam().call, GetParam().error);
    ASCIIControl control(failing);
    EditSession session(control);
    // The Load gets through because no journal stands yet, so it has no need of the call that
    // fails.
    ASSERT_TRUE(session.Load(m_rom.path()).has_value());
    session.SetText(Second, "Never");
    const auto written = session.Apply(IfChanged::Refuse);
    ASSERT_FALSE(written.has_value());
    const auto &failure = std::get<WriteFailure>(written.error());
    EXPECT_EQ(failure.error.kind, FieldFailure::JournalNotWritten) << shown(failure.error);
    EXPECT_EQ(failure.error.systemError, GetParam().error);
    // No field was touched, so there is nothing a kept journal could undo.
    EXPECT_FALSE(failure.journalKept);
    EXPECT_EQ(m_rom.bytes(), m_old);
    // Except where creating it fails, the journal file exists by the time of the fault, so the
    // command has to remove it again.
    EXPECT_FALSE(journalStands());
    // The edit stays pending in the session, so the user can apply it again once the cause is
    // gone.
    EXPECT_EQ(session.unwrittenRows(), RowSet().set(Second));
}

// One fault for each step of making the journal: creating the file, writing it, flushing it, and
// flushing the folder so that its new name lasts through a power cut.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableJournal,
    ::testing::Values(
        JournalFault{"AFolderThatTakesNoNewFile", romtext::testing::FileCall::Open, ENOSPC},
        JournalFault{"AFullDisk", romtext::testing::FileCall::Write, ENOSPC},
        JournalFault{"AFlushThatFails", romtext::testing::FileCall::Fdatasync, EIO},
        JournalFault{"AFolderFlushThatFails", romtext::testing::FileCall::Fsync, EIO}),
    [](const auto &testCase) { return testCase.param.name; });

} // namespace

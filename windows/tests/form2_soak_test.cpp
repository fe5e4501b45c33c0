// A thousand Open ROM dialogs in one process on a real X server, each opened as Load ROM opens it
// (Form1 making the dialog over the process's current directory and running it modally), shown,
// painted and closed with Esc: no descriptor stays open and the memory in use stays flat.
//
// Qt's offscreen platform gives windows no icon and caches nothing for a window system, so only
// the xcb platform meets what a person's session meets: this program fails on any other. It is
// not a ctest test: scripts/soak-xcb runs it under an Xvfb and a window manager of its own.

#include "widgets/tests/window_test_support.h"

#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/tests/list_paints.h"

#include <QGuiApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

using romtext::testing::ScratchDir;
using widgets::testing::Soon;
using windows::Form1;
using windows::Form2;

namespace {

// Whether glibc's per-thread caches are off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0).
// mallinfo2 counts a freed block parked in a thread's cache as in use, and the caches of the
// main thread and of Qt's X event thread fill over the first thousands of dialogs, up to some
// 60 KB here: with them on, the count would drift by more than any fault it is to catch.
[[nodiscard]] bool threadCachesOff() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr &&
           std::string_view(tunables).find("glibc.malloc.tcache_count=0") != std::string_view::npos;
#endif
}

// The bytes the program has allocated and not freed, from whichever allocator is in use.
//
// First a round trip through Xlib. Qt talks to the X server through xcb, on a connection it shares
// with Xlib, and Xlib keeps 24-byte notes of the requests sent on it until Xlib itself next reads
// from the server; left to itself it did so once in some 800 dialogs here, so without the round
// trip the count climbed some 70 KB and dropped back, again and again.
[[nodiscard]] std::size_t memoryInUse() {
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        XSync(x11->display(), False);
    return romtext::testing::memoryInUse();
}

// Starts every thread of Qt's global thread pool and keeps them for good. Qt's raster painting
// splits its larger fills across that pool, which starts a thread (an event descriptor and some
// 14 KB) only when all it has are busy, up to one a core, and ends one that has been idle for 30
// s: how many there are at a given dialog is a matter of timing. Started all at once before the
// warm-up, as many as the pool will ever have, they neither come nor go during the count.
void startEveryPoolThread() {
    QThreadPool &pool = *QThreadPool::globalInstance();
    pool.setExpiryTimeout(-1);
    const int count = pool.maxThreadCount();
    // Each task holds its thread until all have started, so the pool needs one thread a task.
    QSemaphore started;
    QSemaphore release;
    QSemaphore finished;
    for (int i = 0; i < count; ++i) {
        pool.start([&] {
            started.release();
            release.acquire();
            finished.release();
        });
    }
    started.acquire(count);
    release.release(count);
    finished.acquire(count);
}

// The process's resident set in KiB, for the record: it also counts the freed pages the allocator
// keeps, so only the bytes in use are judged.
[[nodiscard]] std::size_t residentKiB() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

// The process's open descriptors, each as "number -> what it is open on".
[[nodiscard]] QStringList openDescriptors() {
    QStringList open;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error; // the listing's own descriptor is gone by the time it is read
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        open << QStringLiteral("%1 -> %2")
                    .arg(QString::fromStdString(entry.path().filename().string()),
                         error ? QStringLiteral("(closed)")
                               : QString::fromStdString(target.string()));
    }
    open.sort();
    return open;
}

// A folder as a person keeps ROM images: a few images, another file and subfolders.
struct RomFolder {
    RomFolder() {
        for (const char *name : {"Alpha", "Beta", "saves"})
            std::filesystem::create_directory(scratch.path() / name);
        for (const char *name :
             {"first game.smc", "Second Game (Europe).sfc", "third.fic", "notes.txt"})
            std::ofstream(scratch.path() / name) << "x";
    }
    ScratchDir scratch;
};

} // namespace

class Form2SoakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogsLeaveNoDescriptorAndFlatMemory();
};

void Form2SoakTest::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             qPrintable(QStringLiteral("the soak needs a real X server (QT_QPA_PLATFORM=xcb), "
                                       "not the %1 platform: run scripts/soak-xcb")
                            .arg(QGuiApplication::platformName())));
    QVERIFY2(threadCachesOff(), "the soak needs GLIBC_TUNABLES=glibc.malloc.tcache_count=0 to "
                                "count the memory in use: run scripts/soak-xcb");
}

void Form2SoakTest::dialogsLeaveNoDescriptorAndFlatMemory() {
    romtext::ASCIIControl control;
    widgets::testing::Reports reports;
    Form1 form(control, {}, reports.sink());
    QVERIFY(widgets::testing::showActive(form));
    startEveryPoolThread();

    // The dialog starts at the process's current directory, as it does for a person.
    const RomFolder folder;
    const std::filesystem::path processDirectory = std::filesystem::current_path();
    std::filesystem::current_path(folder.scratch.path());
    windows::testing::ListPaints paints;
    int shown = 0;
    QStringList failures;
    // One dialog: Load ROM runs it modally; inside its loop, once it is on the screen, active and
    // both its lists painted, Esc closes it, sent to the control that has the focus.
    const auto runDialog = [&] {
        paints.reset();
        const Soon closeWhenPainted([&] {
            auto *dialog = qobject_cast<Form2 *>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                failures << QStringLiteral("dialog %1 did not come up").arg(shown + 1);
                return;
            }
            const bool ready = QTest::qWaitForWindowExposed(dialog) &&
                               QTest::qWaitForWindowActive(dialog) &&
                               QTest::qWaitFor([&] { return paints.bothPainted(); });
            if (!ready)
                failures << QStringLiteral("dialog %1 was not shown, active and painted in time")
                                .arg(shown + 1);
            QWidget *focus = QApplication::focusWidget();
            widgets::testing::press(
                focus != nullptr && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
            if (dialog->isVisible()) {
                failures << QStringLiteral("Esc did not close dialog %1").arg(shown + 1);
                dialog->reject();
            }
        });
        form.OOpen_Click();
        ++shown;
    };
    const auto runDialogs = [&](int count) {
        for (int i = 0; i < count && failures.isEmpty(); ++i)
            runDialog();
    };

    // The first dialogs fill the caches that live as long as the process does: the fonts' glyphs,
    // the style's pixmaps, the X server's atoms and the window manager's first replies.
    constexpr int WarmUp = 100;
    runDialogs(WarmUp);
    const QStringList descriptors = openDescriptors();
    const std::size_t resident = residentKiB();
    const std::size_t memory = memoryInUse();

    // The growth after every Every dialogs, kept in room reserved beforehand, so that keeping it
    // allocates nothing on the way.
    constexpr int Dialogs = 1000;
    constexpr int Every = 100;
    std::vector<long long> grownBy;
    grownBy.reserve(Dialogs / Every);
    for (int done = 0; done < Dialogs && failures.isEmpty(); done += Every) {
        runDialogs(Every);
        grownBy.push_back(static_cast<long long>(memoryInUse()) - static_cast<long long>(memory));
    }
    const std::size_t memoryAfter = memoryInUse();
    std::filesystem::current_path(processDirectory);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(shown, WarmUp + Dialogs);

    const std::size_t grown = memoryAfter > memory ? memoryAfter - memory : 0;
    QStringList samples;
    for (const long long bytes : grownBy)
        samples << QString::number(bytes);
    qInfo("%d dialogs after %d to warm up: memory in use %zu -> %zu bytes (%+lld, %.1f bytes a "
          "dialog; after each %d: %s); resident %zu -> %zu KiB; descriptors %lld -> %lld",
          Dialogs, WarmUp, memory, memoryAfter,
          static_cast<long long>(memoryAfter) - static_cast<long long>(memory),
          static_cast<double>(grown) / Dialogs, Every, qPrintable(samples.join(QLatin1Char(' '))),
          resident, residentKiB(), static_cast<long long>(descriptors.size()),
          static_cast<long long>(openDescriptors().size()));

    // Joined, so that a difference shows the descriptors themselves.
    QCOMPARE(openDescriptors().join(QStringLiteral("; ")), descriptors.join(QStringLiteral("; ")));
    // Less than 16 bytes a dialog, 16 KB over the thousand. The smallest block malloc hands out is
    // 32 bytes, so a dialog that kept anything at all would pass it, while what the count does
    // without any fault stays within a few hundred bytes either way over the thousand. The fault
    // this guards against kept some 4.7 KB a dialog: a new icon's pixmaps in Qt's pixmap cache.
    constexpr std::size_t BytesPerDialog = 16;
    QVERIFY2(grown < BytesPerDialog * std::size_t{Dialogs},
             qPrintable(QStringLiteral("memory in use grew by %1 bytes over %2 dialogs")
                            .arg(grown)
                            .arg(Dialogs)));
    QVERIFY2(reports.messages.isEmpty(), qPrintable(reports.messages.join(QLatin1Char('\n'))));
    QCOMPARE(control.RomPath(), std::string());
}

QTEST_MAIN(Form2SoakTest)
#include "form2_soak_test.moc"

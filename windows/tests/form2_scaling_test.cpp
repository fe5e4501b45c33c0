// The Open ROM dialog lists a folder in time that grows in proportion to its entries: a folder ten
// times as large takes no more than 1.5 times as long per file. Ratios of times taken on the same
// machine at the same moment hold where a time itself does not, on a loaded machine too: each size
// is timed several times, interleaved, and only the fastest run of each counts.

#include "widgets/tests/window_test_support.h"

#include "romtext/tests/synthetic_rom.h"
#include "windows/form2.h"
#include "windows/tests/list_paints.h"
#include "windows/tests/rom_set.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <limits>

using romtext::testing::ScratchDir;
using windows::Form2;

namespace {

using Clock = std::chrono::steady_clock;

// Large enough that a cost growing with the square of the entries shows above the costs that do
// not grow, small enough to be made and listed in a second or two.
constexpr std::size_t SmallFolder = 4000;
constexpr std::size_t LargeFolder = 40000;
constexpr int Runs = 5;
constexpr double MostGrowthPerFile = 1.5;

// An empty folder and two ROM sets, made once.
struct Folders {
    Folders() {
        for (const auto &folder : {empty, small, large})
            std::filesystem::create_directory(folder);
        windows::testing::makeRomSet(small, SmallFolder);
        windows::testing::makeRomSet(large, LargeFolder);
    }
    ScratchDir scratch;
    std::filesystem::path empty = scratch.path() / "empty";
    std::filesystem::path small = scratch.path() / "small";
    std::filesystem::path large = scratch.path() / "large";
};

// The seconds the shown dialog takes to move to folder until both its lists have painted it, from
// the empty folder; infinite when it fails or does not paint within a minute.
[[nodiscard]] double listingTime(Form2 &dialog, const Folders &folders,
                                 const std::filesystem::path &folder) {
    if (!dialog.moveTo(folders.empty.string()))
        return std::numeric_limits<double>::infinity();
    QCoreApplication::processEvents();
    windows::testing::ListPaints paints;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
    paints.reset([&] { loop.quit(); });
    const Clock::time_point start = Clock::now();
    if (!dialog.moveTo(folder.string()))
        return std::numeric_limits<double>::infinity();
    loop.exec();
    const std::chrono::duration<double> taken = Clock::now() - start;
    return paints.bothPainted() ? taken.count() : std::numeric_limits<double>::infinity();
}

} // namespace

class Form2ScalingTest : public QObject {
    Q_OBJECT

private slots:
    void theTimePerFileHardlyGrowsWithTheFolder();
};

void Form2ScalingTest::theTimePerFileHardlyGrowsWithTheFolder() {
    const Folders folders;
    romtext::ASCIIControl control;
    widgets::testing::Reports reports;
    Form2 dialog(control, {{"/"}, folders.empty.string()}, reports.sink());
    QVERIFY(widgets::testing::showActive(dialog));

    // The fastest of the runs of each folder, the empty one giving what any listing costs.
    std::array<double, 3> fastest{};
    fastest.fill(std::numeric_limits<double>::infinity());
    const std::array<const std::filesystem::path *, 3> order{&folders.empty, &folders.small,
                                                             &folders.large};
    for (int run = 0; run < Runs; ++run) {
        for (std::size_t at = 0; at < order.size(); ++at)
            fastest.at(at) = std::min(fastest.at(at), listingTime(dialog, folders, *order.at(at)));
    }
    QVERIFY2(reports.messages.isEmpty(), qPrintable(reports.messages.join(QLatin1Char('\n'))));
    const auto [none, small, large] = fastest;
    QVERIFY2(large < std::numeric_limits<double>::infinity(), "a listing did not paint");

    const double perSmallFile = (small - none) / SmallFolder;
    const double perLargeFile = (large - none) / LargeFolder;
    const double growth = perLargeFile / perSmallFile;
    qInfo("fastest of %d: empty %.2f ms, %zu files %.2f ms (%.2f us a file), %zu files %.2f ms "
          "(%.2f us a file): %.2fx a file",
          Runs, none * 1e3, SmallFolder, small * 1e3, perSmallFile * 1e6, LargeFolder, large * 1e3,
          perLargeFile * 1e6, growth);
    QVERIFY2(growth <= MostGrowthPerFile,
             qPrintable(QStringLiteral("a file of %1 took %2x the time a file of %3 took")
                            .arg(LargeFolder)
                            .arg(growth, 0, 'f', 2)
                            .arg(SmallFolder)));
}

QTEST_MAIN(Form2ScalingTest)
#include "form2_scaling_test.moc"

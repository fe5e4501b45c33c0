// The Open ROM dialog over folders of 1 to 100,000 ROM images, from Load ROM (F2) until both its
// lists are painted, against listing the same folder with `ls -f | wc -l`.

#include "romtext/ascii_control.h"
#include "romtext/tests/synthetic_rom.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/tests/list_paints.h"
#include "windows/tests/rom_set.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A folder of count empty ROM images, made once per run and removed at its end. Throws when a file
// cannot be made.
const romtext::testing::ScratchDir &romFolder(std::int64_t count) {
    static std::map<std::int64_t, std::unique_ptr<romtext::testing::ScratchDir>> folders;
    auto &folder = folders[count];
    if (folder)
        return *folder;
    folder = std::make_unique<romtext::testing::ScratchDir>();
    windows::testing::makeRomSet(folder->path(), static_cast<std::size_t>(count));
    return *folder;
}

// Keeps the process's current directory at path for as long as it lives: the dialog starts there.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path &path)
        : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;
    InFolder(InFolder &&) = delete;
    InFolder &operator=(InFolder &&) = delete;
    ~InFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_saved, ignored);
    }

private:
    std::filesystem::path m_saved;
};

// Load ROM, as F2 runs it, over a folder of state.range(0) ROM images: timed from the command
// until the dialog has painted both lists; then Esc's rejection closes it, untimed.
void Window_Form2(benchmark::State &state) {
    const romtext::testing::ScratchDir &folder = romFolder(state.range(0));
    const InFolder in(folder.path());
    romtext::ASCIIControl control;
    QString reported;
    windows::Form1 form1(control, {}, [&](const QString &message) { reported = message; });
    form1.show();
    QCoreApplication::processEvents();
    windows::testing::ListPaints paints;
    for ([[maybe_unused]] auto _ : state) {
        bool painted = false;
        Clock::time_point end;
        paints.reset([&] {
            end = Clock::now();
            painted = true;
            if (auto *dialog = qobject_cast<windows::Form2 *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        // A dialog that never paints would wait for ever: give up on it after a minute.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        giveUp.start(std::chrono::minutes(1));
        const Clock::time_point start = Clock::now();
        form1.OOpen_Click();
        if (!painted || !reported.isEmpty()) {
            state.SkipWithError(reported.isEmpty() ? "the dialog was not painted within a minute"
                                                   : reported.toStdString().c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// The floor: `ls -f` listing the same folder in directory order, its lines counted by `wc -l`,
// through a shell as a person would type it.
void Folder_LsF(benchmark::State &state) {
    const std::string folder = romFolder(state.range(0)).path().string();
    std::string sh = "sh";
    std::string c = "-c";
    std::string script = "ls -f -- \"$0\" | wc -l >/dev/null";
    std::string argument = folder;
    std::array<char *, 5> argv{sh.data(), c.data(), script.data(), argument.data(), nullptr};
    for ([[maybe_unused]] auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ls -f | wc -l failed");
            return;
        }
    }
}

void folderSizes(benchmark::internal::Benchmark *bench) {
    bench->ArgName("files");
    for (const std::int64_t files : {1, 1000, 10000, 20000, 100000})
        bench->Arg(files);
}

BENCHMARK(Window_Form2)->Apply(folderSizes)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Folder_LsF)->Apply(folderSizes)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// Building, showing and filling the main window from a ROM image, against a bare main window of
// 35 line edits showing the same texts, and against a plain main window holding the same widgets
// as Form1 in the same places (its two frames, menu and buttons too) but none of its code. All
// run on Qt's offscreen platform and do the same steps: build, show, fill, paint.

#include "bench_rom.h"

#include "romtext/ascii_control.h"
#include "romtext/box_table.h"
#include "romtext/field_commands.h"
#include "romtext/field_table.h"
#include "windows/form1.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using romtext::FieldCount;

// Lets the window system show the window and the window paint itself; whether it is on screen.
bool shown(QWidget &window) {
    window.show();
    QCoreApplication::processEvents();
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
}

// A control's place in its parent, and which of Form1's two frames that parent is (none: -1).
struct Place {
    QRect geometry;
    int frame = -1;
};

// What a shown Form1 holds and where, and the texts it shows for the image, so that the plain
// windows match it without repeating its layout.
struct Form1Picture {
    QSize size;
    std::array<QRect, 2> frames;
    std::array<Place, FieldCount> boxes;
    std::array<QRect, FieldCount> boxesInClient;
    std::array<QRect, 2> buttons;
    std::array<QString, FieldCount> texts;
};

std::optional<Form1Picture> pictureOf(romtext::ASCIIControl &control) {
    QString reported;
    windows::Form1 form1(
        control, [] { return true; }, [&](const QString &message) { reported = message; });
    if (!shown(form1))
        return std::nullopt;
    form1.OOpen_Click();
    Form1Picture picture;
    picture.size = form1.size();
    const std::array<QGroupBox *, 2> frames{form1.findChild<QGroupBox *>(QStringLiteral("Frame1")),
                                            form1.findChild<QGroupBox *>(QStringLiteral("Frame2"))};
    const std::array<QPushButton *, 2> buttons{
        form1.findChild<QPushButton *>(QStringLiteral("Command1")),
        form1.findChild<QPushButton *>(QStringLiteral("Command2"))};
    if (!reported.isEmpty() || frames[0] == nullptr || frames[1] == nullptr ||
        buttons[0] == nullptr || buttons[1] == nullptr)
        return std::nullopt;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        picture.frames.at(i) = frames.at(i)->geometry();
        picture.buttons.at(i) = buttons.at(i)->geometry();
    }
    QWidget *client = form1.centralWidget();
    for (std::size_t row = 0; row < FieldCount; ++row) {
        const QLineEdit *box = form1.box(romtext::BoxNumber(row));
        QWidget *parent = box->parentWidget();
        Place &place = picture.boxes.at(row);
        place.geometry = box->geometry();
        place.frame = parent == frames[0] ? 0 : parent == frames[1] ? 1 : -1;
        picture.boxesInClient.at(row) =
            QRect(box->mapTo(client, QPoint(0, 0)), box->geometry().size());
        picture.texts.at(row) = box->text();
    }
    return picture;
}

// The picture of Form1 every window benchmark works from, taken once.
const Form1Picture *form1Picture(benchmark::State &state, romtext::ASCIIControl &control) {
    static const std::optional<Form1Picture> picture = pictureOf(control);
    if (!picture)
        state.SkipWithError("cannot show Form1 and fill it from the image");
    return picture ? &*picture : nullptr;
}

// A ROM chosen for the main window, as the Open ROM dialog would leave it.
void chooseImage(romtext::ASCIIControl &control) {
    control.setRomPath(bench::benchRom(bench::SmallRomKiB).image.path());
}

void Window_Form1(benchmark::State &state) {
    romtext::ASCIIControl control;
    chooseImage(control);
    if (form1Picture(state, control) == nullptr)
        return;
    QString reported;
    for ([[maybe_unused]] auto _ : state) {
        windows::Form1 window(
            control, [] { return true; }, [&](const QString &message) { reported = message; });
        const bool onScreen = shown(window);
        window.OOpen_Click();
        QCoreApplication::processEvents();
        if (!onScreen || !reported.isEmpty() || window.box(1)->text().isEmpty()) {
            state.SkipWithError(reported.isEmpty() ? "Form1 was not shown or not filled"
                                                   : reported.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(Window_Form1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Builds a plain main window of Form1's size with a line edit where each of its boxes is, with
// Form1's frames, menu and buttons too when withForm1Widgets; shows it, then fills the boxes.
void plainWindow(benchmark::State &state, bool withForm1Widgets) {
    romtext::ASCIIControl control;
    chooseImage(control);
    const Form1Picture *picture = form1Picture(state, control);
    if (picture == nullptr)
        return;
    for ([[maybe_unused]] auto _ : state) {
        QMainWindow window;
        auto *client = new QWidget(&window);
        window.setCentralWidget(client);
        std::array<QWidget *, 2> frames{client, client};
        if (withForm1Widgets) {
            QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
            file->addAction(QStringLiteral("Load ROM"))->setShortcut(Qt::Key_F2);
            file->addAction(QStringLiteral("Save ROM"))->setShortcut(Qt::Key_F3);
            file->addSeparator();
            file->addAction(QStringLiteral("E&xit"));
            frames = {new QGroupBox(QStringLiteral("Setup"), client),
                      new QGroupBox(QStringLiteral("Configuration"), client)};
            for (std::size_t i = 0; i < frames.size(); ++i)
                frames.at(i)->setGeometry(picture->frames.at(i));
            (new QPushButton(QStringLiteral("Apply Changes"), client))
                ->setGeometry(picture->buttons[0]);
            (new QPushButton(QStringLiteral("E&xit"), client))->setGeometry(picture->buttons[1]);
        }
        std::array<QLineEdit *, FieldCount> boxes{};
        for (std::size_t row = 0; row < FieldCount; ++row) {
            const Place &place = picture->boxes.at(row);
            const bool inFrame = withForm1Widgets && place.frame >= 0;
            boxes.at(row) =
                new QLineEdit(inFrame ? frames.at(static_cast<std::size_t>(place.frame)) : client);
            boxes.at(row)->setGeometry(inFrame ? place.geometry : picture->boxesInClient.at(row));
            boxes.at(row)->setMaxLength(romtext::BoxTable.at(row).limit);
        }
        window.setFixedSize(picture->size);
        const bool onScreen = shown(window);
        for (std::size_t row = 0; row < FieldCount; ++row)
            boxes.at(row)->setText(picture->texts.at(row));
        QCoreApplication::processEvents();
        if (!onScreen) {
            state.SkipWithError("the plain window was not shown");
            return;
        }
    }
}

void Window_Bare(benchmark::State &state) {
    plainWindow(state, false);
}
BENCHMARK(Window_Bare)->UseRealTime()->Unit(benchmark::kMillisecond);

void Window_SameWidgets(benchmark::State &state) {
    plainWindow(state, true);
}
BENCHMARK(Window_SameWidgets)->UseRealTime()->Unit(benchmark::kMillisecond);

// The offscreen platform cannot pass a fixed-size window's size hints on and says so at every
// show, which says nothing about the windows and would only bury the benchmark's own output.
QtMessageHandler otherMessages = nullptr;

void dropOffscreenNotices(QtMsgType type, const QMessageLogContext &context,
                          const QString &message) {
    if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
        otherMessages(type, context, message);
}

} // namespace

// The windows need one application for the whole run, on the offscreen platform whatever
// QT_QPA_PLATFORM says, and it must go before Qt's own globals do at exit: hence a main of its
// own. VARNOOK_BENCH_PLATFORM=xcb runs the Open ROM dialog's benchmark on an X server instead;
// the main window's need the offscreen platform, which exposes a window as soon as it is shown.
int main(int argc, char **argv) {
    std::string name = "varnook_bench";
    std::string platformOption = "-platform";
    const char *chosen = std::getenv("VARNOOK_BENCH_PLATFORM");
    std::string platform = chosen != nullptr && *chosen != '\0' ? chosen : "offscreen";
    std::array<char *, 4> qtArgv{name.data(), platformOption.data(), platform.data(), nullptr};
    int qtArgc = 3;
    const QApplication application(qtArgc, qtArgv.data());
    otherMessages = qInstallMessageHandler(dropOffscreenNotices);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// How the varnook program starts: its arguments, a ROM image named on the command line, and a
// start without a display, both in this process and as the real program.

#include "app/command_line.h"
#include "app/program.h"

#include "romtext/box_table.h"
#include "romtext/field_table.h"
#include "romtext/tests/synthetic_rom.h"
#include "widgets/tests/window_test_support.h"

#include <QLineEdit>
#include <QProcess>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using romtext::testing::SyntheticRom;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The arguments as a process gets them, argv[0] first.
app::Command parse(const std::vector<std::string> &arguments) {
    // Holds the argument bytes for the whole call. All the strings are in place before any pointer
    // is taken, because a later insertion could move them and leave argv dangling. The Command
    // returned owns its strings, so it may outlive this vector.
    std::vector<std::string> all{"varnook"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    argv.reserve(all.size());
    for (std::string &argument : all)
        argv.push_back(argument.data());
    return app::parseCommandLine(argv, "1.2.3");
}

// A ROM image whose every field holds its row's letter.
void fillRows(const SyntheticRom &rom) {
    for (std::size_t row = 0; row < romtext::FieldCount; ++row)
        rom.putField(row, romtext::testing::rowLetter(row));
}

// The real program, run to its end (or stopped after a while) with the given environment.
struct Run {
    // Stays -1 when the program could not be started, which matches none of the statuses the tests
    // expect.
    int status = -1;
    bool crashed = false;
    // Set when the wait ran out and the program had to be killed; status then says nothing about
    // how it would have ended.
    bool stillRunning = false;
    QString out;
    QString err;
};

Run runVarnook(const QStringList &arguments, const std::map<QString, QString> &environment,
               int waitMs = 10000) {
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // These are the variables missingDisplay reads. They are taken out first, so that the desktop
    // the tests run on does not decide the result, and a test puts back just the ones it wants
    // through environment.
    for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("QT_QPA_PLATFORM")})
        variables.remove(name);
    for (const auto &[name, value] : environment)
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral(VARNOOK_PROGRAM), arguments);
    Run run;
    if (!process.waitForStarted())
        return run;
    // The second wait lets the killed process end before its exit code and output are read and
    // before the QProcess is destroyed.
    if (!process.waitForFinished(waitMs)) {
        run.stillRunning = true;
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitCode();
    // A killed process also counts as CrashExit, so a run stopped here is left out: crashed means
    // the program went down by itself.
    run.crashed = !run.stillRunning && process.exitStatus() == QProcess::CrashExit;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The first three tests call the code in this process; the last two start
// the built program through runVarnook.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void argumentsAreReadAsTheUserMeansThem();
    void aDisplayIsNeededUnlessThePlatformNeedsNone_data();
    void aDisplayIsNeededUnlessThePlatformNeedsNone();
    void aFileNamedAtStartOpensAsLoadRomWouldOpenIt_data();
    void aFileNamedAtStartOpensAsLoadRomWouldOpenIt();
    void theRealProgramEndsAsItShould_data();
    void theRealProgramEndsAsItShould();
    void theRealProgramStaysUpOverAGoodFileAndChangesNothing();
};

void CommandLineTest::argumentsAreReadAsTheUserMeansThem() {
    // std::get checks the kind of answer too: it throws std::bad_variant_access if the parser
    // returned a Finish where a StartEditor is expected, or the other way round.
    QVERIFY(!std::get<app::StartEditor>(parse({})).file.has_value());
    QCOMPARE(std::get<app::StartEditor>(parse({"/roms/game.sfc"})).file,
             std::optional<std::string>("/roms/game.sfc"));
    // A relative path is made absolute, and a name that is not valid UTF-8 keeps its bytes.
    QCOMPARE(std::get<app::StartEditor>(parse({"game.smc"})).file,
             std::optional((std::filesystem::current_path() / "game.smc").string()));
    // In a UTF-8 locale both bytes decode to the replacement character, so encoding the decoded
    // name again would give a different path. parseCommandLine instead finds the argument whose
    // decoding equals the positional one and takes its raw bytes.
    QCOMPARE(std::get<app::StartEditor>(parse({"/roms/\xff\xfe.fic"})).file,
             std::optional<std::string>("/roms/\xff\xfe.fic"));

    for (const char *help : {"--help", "-h"}) {
        const auto finish = std::get<app::Finish>(parse({help}));
        QCOMPARE(finish.status, 0);
        QVERIFY2(finish.out.starts_with("Usage: varnook [options] [FILE]\n"), finish.out.c_str());
        QVERIFY(finish.err.empty());
    }
    const auto version = std::get<app::Finish>(parse({"--version"}));
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, std::string("varnook 1.2.3\n"));

    // Two routes lead to the same Finish: "--colour" makes the parser itself fail, while two files
    // parse well and are refused by the count of positional arguments. Both must leave stdout
    // empty and put the usage after the error on stderr.
    for (const std::vector<std::string> &wrong :
         {std::vector<std::string>{"--colour"}, std::vector<std::string>{"a.sfc", "b.sfc"}}) {
        const auto finish = std::get<app::Finish>(parse(wrong));
        QCOMPARE(finish.status, 2);
        QVERIFY(finish.out.empty());
        QVERIFY2(finish.err.starts_with("varnook: "), finish.err.c_str());
        QVERIFY2(finish.err.find("Usage: varnook") != std::string::npos, finish.err.c_str());
    }
}

void CommandLineTest::aDisplayIsNeededUnlessThePlatformNeedsNone_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("missing");
    // In these rows a null QString means the variable is not set, while QStringLiteral("") means
    // it is set to nothing. missingDisplay must treat both as no display.
    QTest::newRow("nothing set") << QString() << QString() << QString() << true;
    QTest::newRow("an empty DISPLAY") << QStringLiteral("") << QString() << QString() << true;
    QTest::newRow("an X display") << QStringLiteral(":0") << QString() << QString() << false;
    QTest::newRow("a Wayland display")
        << QString() << QStringLiteral("wayland-0") << QString() << false;
    // xcb draws on a display, so asking for it does not lift the need for one; offscreen in the
    // next row does.
    QTest::newRow("xcb asked for, no display")
        << QString() << QString() << QStringLiteral("xcb") << true;
    QTest::newRow("the offscreen platform")
        << QString() << QString() << QStringLiteral("offscreen") << false;
}

void CommandLineTest::aDisplayIsNeededUnlessThePlatformNeedsNone() {
    QFETCH(const QString, display);
    QFETCH(const QString, wayland);
    QFETCH(const QString, platform);
    QFETCH(const bool, missing);
    std::map<std::string, std::string> set;
    for (const auto &[name, value] : {std::pair{"DISPLAY", display},
                                      {"WAYLAND_DISPLAY", wayland},
                                      {"QT_QPA_PLATFORM", platform}}) {
        // isNull and not isEmpty: an empty value must still go into the map, or the row with an
        // empty DISPLAY would test the same as the one with nothing set.
        if (!value.isNull())
            set[name] = value.toStdString();
    }
    // The pointer handed out belongs to a string in the map, which stays unchanged during the
    // call, so missingDisplay can keep a view of it while it reads the platform name.
    const auto said = app::missingDisplay([&](const char *name) -> const char * {
        const auto found = set.find(name);
        return found == set.end() ? nullptr : found->second.c_str();
    });
    QCOMPARE(said.has_value(), missing);
    if (said) {
        QCOMPARE(*said, std::string("varnook: Varnook needs a graphical display, and neither "
                                    "DISPLAY nor WAYLAND_DISPLAY is set."));
    }
}

void CommandLineTest::aFileNamedAtStartOpensAsLoadRomWouldOpenIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // a part of the message, empty when none comes
    QTest::newRow("a good file") << QStringLiteral("good") << QString();
    QTest::newRow("a missing file")
        << QStringLiteral("missing") << QStringLiteral("No such file or directory");
    QTest::newRow("a directory") << QStringLiteral("directory")
                                 << QStringLiteral("The path is not a regular file.");
    QTest::newRow("a FIFO") << QStringLiteral("fifo")
                            << QStringLiteral("The path is not a regular file.");
    QTest::newRow("a file too short") << QStringLiteral("short")
                                      << QStringLiteral("The file is too short for field 35, in "
                                                        "the bottom row");
}

void CommandLineTest::aFileNamedAtStartOpensAsLoadRomWouldOpenIt() {
    QFETCH(const QString, kind);
    QFETCH(const QString, message);
    const SyntheticRom rom(romtext::testing::FullRomSize);
    fillRows(rom);
    std::string path = rom.path();
    if (kind == QStringLiteral("missing")) {
        path = (rom.dir() / "gone.sfc").string();
    } else if (kind == QStringLiteral("directory")) {
        path = rom.dir().string();
    } else if (kind == QStringLiteral("fifo")) {
        path = (rom.dir() / "pipe.smc").string();
        // Nothing has the other end of the pipe open, so a plain blocking open for reading would
        // wait for a writer. The row expects a message instead of a hang.
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == QStringLiteral("short")) {
        // One byte less than the full size is enough for the last field, 35, no longer to fit.
        std::filesystem::resize_file(rom.path(), romtext::testing::FullRomSize - 1);
    }
    // Read after the file was shortened, so that the short image is compared with its shortened
    // self. For the other kinds the path opened is not the image, and the empty Bytes skips the
    // comparison at the end.
    const Bytes before =
        kind == QStringLiteral("good") || kind == QStringLiteral("short") ? rom.bytes() : Bytes();

    romtext::ASCIIControl control;
    widgets::testing::Reports reports;
    // The chooser declines at once, so no dialog can block the test, and the sink collects the
    // messages that would otherwise come up in message boxes.
    app::Program program(
        control, [] { return false; }, reports.sink());
    program.start(path);
    QTRY_VERIFY(program.mainWindow().isVisible());
    // Polls with the event loop running until the outcome the row expects shows itself: a report
    // for a failure, text in the first box for a good file.
    QTRY_VERIFY(!message.isEmpty() ? !reports.messages.isEmpty()
                                   : !program.mainWindow().box(1)->text().isEmpty());

    QVERIFY(program.mainWindow().isVisible());
    if (message.isEmpty()) {
        QVERIFY(reports.messages.isEmpty());
        for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
            // Just the start is compared, because the box can show more after the row's own text,
            // such as the "_" that a 0x00 byte decodes to.
            QVERIFY(program.mainWindow()
                        .box(romtext::BoxNumber(row))
                        ->text()
                        .startsWith(QString::fromStdString(romtext::testing::rowLetter(row))));
        }
        QCOMPARE(control.RomPath(), path);
    } else {
        QCOMPARE(reports.messages.size(), 1);
        QVERIFY2(reports.messages.front().contains(message), qPrintable(reports.messages.front()));
        QVERIFY2(reports.messages.front().contains(QString::fromStdString(path)),
                 qPrintable(reports.messages.front()));
        // A refused file must leave no trace: the first box stays empty and the control holds no
        // path.
        QVERIFY(program.mainWindow().box(1)->text().isEmpty());
        QVERIFY(control.RomPath().empty());
    }
    // Opening must write nothing, whether the image is accepted or refused as too short.
    if (!before.empty())
        QCOMPARE(rom.bytes(), before);
}

void CommandLineTest::theRealProgramEndsAsItShould_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display"); // DISPLAY, or nothing for none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // how stdout starts
    QTest::addColumn<QString>("err"); // how stderr starts
    // The number of lines on stderr, checked only when above 0. -1 marks the rows that print the
    // whole usage, whose length is left open; 0 goes with an empty err, which is compared exactly.
    QTest::addColumn<int>("errLines");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QString() << 0
                            << QStringLiteral("Usage: varnook [options] [FILE]") << QString() << 0;
    // The program gets this number from VARNOOK_VERSION when it is built, so the row has to change
    // along with it.
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QString() << 0
                               << QStringLiteral("varnook 0.1.0") << QString() << 0;
    // The words between the program's name and the usage are QCommandLineParser's own error text.
    QTest::newRow("an unknown option")
        << QStringList{QStringLiteral("--colour")} << QString() << 2 << QString()
        << QStringLiteral("varnook: Unknown option 'colour'.\nUsage: varnook") << -1;
    QTest::newRow("two files") << QStringList{QStringLiteral("a.sfc"), QStringLiteral("b.sfc")}
                               << QString() << 2 << QString()
                               << QStringLiteral("varnook: give at most one ROM image") << -1;
    QTest::newRow("no display")
        << QStringList{} << QString() << 1 << QString()
        << QStringLiteral("varnook: Varnook needs a graphical display, and neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set.")
        << 1;
    // DISPLAY is set, so missingDisplay lets the start go on and the failure comes while
    // QApplication is constructed. The guard's message handler then turns Qt's fatal message into
    // this one line and status 1, where an abort would count as a crash.
    QTest::newRow("a display nobody serves")
        << QStringList{} << QStringLiteral(":54321") << 1 << QString()
        << QStringLiteral("varnook: Varnook needs a graphical display, and the window system "
                          "cannot be reached")
        << 1;
}

void CommandLineTest::theRealProgramEndsAsItShould() {
    QFETCH(const QStringList, arguments);
    QFETCH(const QString, display);
    QFETCH(const int, status);
    QFETCH(const QString, out);
    QFETCH(const QString, err);
    QFETCH(const int, errLines);
    std::map<QString, QString> environment;
    // With no display in the row the variable stays unset, since runVarnook has removed the
    // inherited one.
    if (!display.isEmpty())
        environment[QStringLiteral("DISPLAY")] = display;
    // Qt's own complaint about a missing runtime folder is no message of the program's.
    environment[QStringLiteral("XDG_RUNTIME_DIR")] = QDir::tempPath();
    const Run run = runVarnook(arguments, environment);
    QVERIFY(!run.stillRunning);
    QVERIFY2(!run.crashed, qPrintable(run.err));
    QCOMPARE(run.status, status);
    QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
    // Every string starts with an empty one, so the check above proves nothing when no output is
    // expected; the stream must then be exactly empty. The same holds for stderr below.
    if (out.isEmpty())
        QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
    if (err.isEmpty())
        QCOMPARE(run.err, QString());
    if (errLines > 0)
        QCOMPARE(run.err.count(QLatin1Char('\n')), errLines);
}

void CommandLineTest::theRealProgramStaysUpOverAGoodFileAndChangesNothing() {
    const SyntheticRom rom(romtext::testing::FullRomSize);
    fillRows(rom);
    const Bytes before = rom.bytes();
    // With a good file the program enters its event loop and does not end by itself, so running
    // out the 1500 ms is the success here. The offscreen platform lets it start without a display.
    const Run run = runVarnook({QString::fromStdString(rom.path())},
                               {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
                                {QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath()}},
                               1500);
    // False if the program could not start or ended early, and its stderr is then shown as the
    // reason.
    QVERIFY2(run.stillRunning, qPrintable(run.err));
    QCOMPARE(rom.bytes(), before);
}

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"

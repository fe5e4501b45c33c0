// Thousands of Load ROM and Apply Changes cycles in one process, as a long editing session makes
// them: no descriptor stays open and the memory in use stays flat.

#include "loaded_editor.h"

#include <QLineEdit>

#include <array>
#include <cstddef>

using romtext::testing::memoryInUse;
using romtext::testing::openDescriptorCount;
using windows::Form1;
using windows::testing::LoadedEditor;

namespace {

// The boxes each cycle edits: an overlapping pair, a middle row and the last row.
constexpr std::array<int, 4> EditedBoxes{2, 3, 14, 35};

} // namespace

class Form1SoakTest : public QObject {
    Q_OBJECT

private slots:
    void loadAndApplyCyclesLeaveNoDescriptorAndFlatMemory();
};

void Form1SoakTest::loadAndApplyCyclesLeaveNoDescriptorAndFlatMemory() {
    LoadedEditor editor;
    Form1 &form = editor.form;
    // Two texts in turn, so that every Apply finds each edited box changed since the Load.
    const std::array<QString, 2> texts{QStringLiteral("Even"), QStringLiteral("Odd cycle")};
    int cycle = 0;
    const auto runCycles = [&](int count) {
        for (const int end = cycle + count; cycle < end; ++cycle) {
            form.OOpen_Click();
            for (const int box : EditedBoxes)
                form.box(box)->setText(texts.at(static_cast<std::size_t>(cycle % 2)));
            form.Command1_Click();
        }
    };

    // The first cycles fill the caches that live as long as the process does.
    runCycles(200);
    const std::size_t descriptors = openDescriptorCount();
    const std::size_t memory = memoryInUse();
    constexpr int Cycles = 3000;
    runCycles(Cycles);

    QCOMPARE(openDescriptorCount(), descriptors);
    // Less than one byte a cycle: any allocation kept by a cycle is at least a few dozen bytes.
    const std::size_t grown = memoryInUse() > memory ? memoryInUse() - memory : 0;
    QVERIFY2(grown < static_cast<std::size_t>(Cycles),
             qPrintable(QStringLiteral("memory in use grew by %1 bytes").arg(grown)));
    QVERIFY2(editor.reports.messages.isEmpty(),
             qPrintable(editor.reports.messages.join(QLatin1Char('\n'))));
    // The cycles did write: the last one's text is in the file, 0x00 ("_") after it.
    form.OOpen_Click();
    QVERIFY(form.box(14)->text().startsWith(texts.at(static_cast<std::size_t>((cycle - 1) % 2)) +
                                            QLatin1Char('_')));
}

QTEST_MAIN(Form1SoakTest)
#include "form1_soak_test.moc"

// Every caption of every window stays in sight at the default faces desktops use, while every
// control keeps its place.

#include "hidden/form3.h"
#include "hidden/form4.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include "widgets/tests/layout_checks.h"
#include "widgets/tests/window_test_support.h"

#include <memory>

// Checks sixteen cases, four font sizes by four windows. The data slot adds a row for each pair,
// and for each row the test slot sets the application font, builds the named window, shows it and
// expects an empty list of clipped captions. The font outlives its row, but the next row sets the
// size anew.
class CaptionsTest : public QObject {
    Q_OBJECT

private slots:
    void everyCaptionFitsItsControl_data();
    void everyCaptionFitsItsControl();
};

void CaptionsTest::everyCaptionFitsItsControl_data() {
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("window");
    for (const double points : {9.0, 10.0, 11.0, 12.0}) {
        for (const char *window : {"Form1", "Form2", "Form3", "Form4"}) {
            QTest::addRow("%s at %g pt", window, points) << points << QString::fromLatin1(window);
        }
    }
}

void CaptionsTest::everyCaptionFitsItsControl() {
    QFETCH(const double, points);
    QFETCH(const QString, window);
    QFont face = QApplication::font();
    face.setPointSizeF(points);
    // Set before the window is built, so that its constructor already lays out with this face.
    QApplication::setFont(face);

    romtext::ASCIIControl control;
    std::unique_ptr<QWidget> shown;
    if (window == QStringLiteral("Form1"))
        shown = std::make_unique<windows::Form1>(
            control, [] { return false; }, [](const QString &) {});
    else if (window == QStringLiteral("Form2"))
        shown = std::make_unique<windows::Form2>(control, windows::RomPlaces{{"/"}, "/"},
                                                 [](const QString &) {});
    else if (window == QStringLiteral("Form3"))
        shown = std::make_unique<hidden::Form3>();
    else
        shown = std::make_unique<hidden::Form4>();
    // The unique_ptr owns the window; a window that also deleted itself on closing would be
    // deleted twice.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(widgets::testing::showActive(*shown));
    QCOMPARE(widgets::testing::clippedCaptions(*shown), QStringList());
}

QTEST_MAIN(CaptionsTest)
#include "captions_test.moc"

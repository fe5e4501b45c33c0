/*
 * Checks the icon that programIcon() builds: which sizes it holds, that the 32 x 32 one comes
 * first and matches ProgramIcon, and that each is drawn on a transparent ground. QTest runs the
 * slots, and the _data slot gives the last test one row for each side. QTEST_MAIN makes the
 * application before the icon is first asked for.
 */
#include "resources/icons.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QTest>

#include <algorithm>

class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    void holdsEveryThemeSizeWithThe32By32First();
    void the32By32PictureIsTheWindowsOwn();
    void eachSizeIsThePictureOnATransparentGround_data();
    void eachSizeIsThePictureOnATransparentGround();
};

void ProgramIconTest::holdsEveryThemeSizeWithThe32By32First() {
    const QList<QSize> sizes = resources::programIcon().availableSizes();
    // Checked before the sides are sorted, which loses the order; value(0) gives an invalid size
    // for an empty list, so that fails here too.
    QCOMPARE(sizes.value(0), QSize(32, 32));
    QList<int> sides;
    for (const QSize size : sizes) {
        QCOMPARE(size.height(), size.width());
        sides << size.width();
    }
    std::sort(sides.begin(), sides.end());
    QCOMPARE(sides, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));
}

void ProgramIconTest::the32By32PictureIsTheWindowsOwn() {
    const QImage own(QString::fromLatin1(resources::ProgramIcon));
    // Both go to one format first, since QImages of different formats do not compare equal.
    QCOMPARE(
        resources::programIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
        own.convertToFormat(QImage::Format_ARGB32));
}

void ProgramIconTest::eachSizeIsThePictureOnATransparentGround_data() {
    QTest::addColumn<int>("side");
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d", side) << side;
}

// A picture that failed to render, or was rendered onto a background, would still have its size.
void ProgramIconTest::eachSizeIsThePictureOnATransparentGround() {
    QFETCH(const int, side);
    const QImage picture = resources::programIcon().pixmap(side, side).toImage();
    QCOMPARE(picture.size(), QSize(side, side));
    // The corner must be fully transparent and the middle fully opaque, so neither a blank picture
    // nor a filled background passes.
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(picture.pixel(side / 2, side / 2)), 255);
}

QTEST_MAIN(ProgramIconTest)
#include "program_icon_test.moc"

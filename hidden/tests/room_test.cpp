/*
 * Checks the hidden room's window, Form4, both on its own and as QuizLauncher shows, hides and
 * unloads it. Layout tests compare the live controls with one table of places, while the contrast
 * test renders the room twice and measures each glyph pixel that lies over a picture. Form4
 * objects are made afresh inside each test, so the place table is the only data the tests share.
 * Tests that go through the launcher need an active window before they read the focus or send
 * keys.
 */
#include "hidden_test_support.h"

#include "widgets/fit_text.h"
#include "widgets/tests/layout_checks.h"

#include "hidden/form4.h"
#include "hidden/quiz_launcher.h"
#include "hidden/texts.h"
#include "resources/icons.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <cmath>

using hidden::Form4;
using hidden::QuizLauncher;
using hidden::testing::expectPlaces;
using hidden::testing::runDeferredDeletes;

namespace {

// Each place is left, top, width and height in the layout's own units, 15 to a pixel, so Image1's
// top of -240 is 16 pixels above the client area. Being static, the table is built on first use
// and the returned reference stays valid.
const std::vector<hidden::testing::ControlPlace> &roomPlaces() {
    static const std::vector<hidden::testing::ControlPlace> places{
        {"Label1", {1080, 120, 4455, 1095}},  {"Label2", {600, 1200, 5535, 375}},
        {"Label3", {120, 1560, 6375, 4695}},  {"Image1", {0, -240, 1560, 1680}},
        {"Image2", {4920, -240, 1560, 1680}}, {"Command1", {2160, 5520, 1935, 615}},
    };
    return places;
}

// The room must have a label of that object name, since the pointer is dereferenced directly. The
// reference is good only while the room lives, and it is not const even though the room is.
QLabel &label(const Form4 &room, const char *name) {
    return *room.findChild<QLabel *>(QLatin1String(name));
}

QPushButton &button(const Form4 &room) {
    return *room.findChild<QPushButton *>(QStringLiteral("Command1"));
}

// A colour's relative luminance as WCAG 2 defines it, from 0 (black) to 1 (white).
double relativeLuminance(QRgb colour) {
    // Undoes the sRGB curve for one channel of 0 to 255. Channels up to 10 take the straight part
    // (10 / 255 is about 0.039), and from 11 (about 0.043) the power applies.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white, with each channel at 1, comes out at exactly 1.
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
           0.0722 * linear(qBlue(colour));
}

// WCAG 2's contrast ratio of two colours, from 1 (none) to 21 (black on white).
double contrastRatio(QRgb one, QRgb other) {
    // The braces matter: minmax over an initializer list returns its pair by value, while the
    // two-argument form would return references to temporaries that are gone by the next line.
    // Sorting also lets callers pass the colours in either order.
    const auto [darker, lighter] = std::minmax({relativeLuminance(one), relativeLuminance(other)});
    // The 0.05 keeps the divisor above zero for black; black and white give 1.05 / 0.05 = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

// The least contrast between a text and the picture behind it, over every pixel of the room where
// a text's glyphs lie over a picture, and where it is.
struct TextOverPictures {
    // Counted once for each pair of text and picture, so a pixel shared by two texts counts for
    // both. Zero means that nothing was measured and worst says nothing.
    int glyphPixels = 0;
    // Starts at the highest ratio there is, so that any lower one replaces it.
    double worst = 21;
    QString where;
};

// Renders the room with its texts and again without them: a pixel that differs is covered by a
// glyph, and the second rendering shows the picture behind it. Hides the room's texts.
TextOverPictures textOverPictures(Form4 &room) {
    QList<QLabel *> texts;
    QList<QLabel *> pictures;
    // A label with a pixmap counts as a picture and any other as a text.
    for (QLabel *shown : room.findChildren<QLabel *>())
        (shown->pixmap().isNull() ? texts : pictures).append(shown);
    // Both renderings are brought to the same format without alpha, so that equal pixels compare
    // equal. grab() paints off screen, so the room need not have been shown.
    const QImage withTexts = room.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QLabel *text : texts)
        text->hide();
    const QImage behind = room.grab().toImage().convertToFormat(QImage::Format_RGB32);

    TextOverPictures found;
    for (const QLabel *text : texts) {
        // The text's full colour is what gets compared, not the blended colour of an anti-aliased
        // edge pixel.
        const QRgb colour = text->palette().color(text->foregroundRole()).rgb();
        for (const QLabel *picture : pictures) {
            // Clipping to the room keeps y from going negative where a picture starts above the
            // client area. Where text and picture don't meet, the rectangle is empty and the loops
            // don't run.
            const QRect over = text->geometry() & picture->geometry() & room.rect();
            for (int y = over.top(); y <= over.bottom(); ++y) {
                for (int x = over.left(); x <= over.right(); ++x) {
                    const QRgb back = behind.pixel(x, y);
                    if (withTexts.pixel(x, y) == back)
                        continue;
                    ++found.glyphPixels;
                    const double ratio = contrastRatio(colour, back);
                    // Strictly less, so the first of several equally bad pixels is the one
                    // reported.
                    if (ratio < found.worst) {
                        found.worst = ratio;
                        found.where = QStringLiteral("%1 over %2 at (%3, %4): %5 on %6")
                                          .arg(text->objectName(), picture->objectName())
                                          .arg(x)
                                          .arg(y)
                                          .arg(QColor(colour).name(), QColor(back).name());
                    }
                }
            }
        }
    }
    return found;
}

} // namespace

// Qt Test runs each private slot as a test, except cleanup and the _data slots, which supply the
// rows for the test whose name they extend.
class RoomTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void controlsSitWhereTheLayoutSaysAndStayThereWhenResized();
    void controlsOverlapOnlyWhereTheLayoutDoes();
    void windowIsSizableWithMinimizeAndMaximize();
    void buttonAndEnterHideTheRoomAndTheNextShowIsTheSame_data();
    void buttonAndEnterHideTheRoomAndTheNextShowIsTheSame();
    void theCloseBoxUnloadsTheRoom();
    void theRoomStartsWithTheFocusOnItsButtonAlone();
    void textsHaveTheirLengthsAndFaces();
    void thePictureIs32By32In256ColoursStretchedIntoBothImages();
    void textsStandOutFromThePicturesBehindThem_data();
    void textsStandOutFromThePicturesBehindThem();
};

// Qt Test calls this after each test and each data row, even a failed one, so that pending
// deletions don't run during the next.
void RoomTest::cleanup() {
    runDeferredDeletes();
}

void RoomTest::controlsSitWhereTheLayoutSaysAndStayThereWhenResized() {
    Form4 room;
    QCOMPARE(room.size(), widgets::toPixels(6525, 6270));
    expectPlaces(room, roomPlaces());
    QVERIFY(widgets::testing::showActive(room));
    // One size is smaller than the room's first size and one larger. At 200 by 150 the button,
    // whose top is at 5520 / 15 = 368, is out of sight but must not move.
    for (const QSize size : {QSize(200, 150), QSize(900, 700)}) {
        room.resize(size);
        // Lets the resize events arrive first, so that any code reacting to them has run before
        // the places are checked.
        QCoreApplication::processEvents();
        QCOMPARE(room.size(), size);
        expectPlaces(room, roomPlaces());
    }
}

void RoomTest::controlsOverlapOnlyWhereTheLayoutDoes() {
    using widgets::testing::pairOf;
    const Form4 room;
    const QString greeting = QStringLiteral("Label1");
    const QString subtitle = QStringLiteral("Label2");
    const QString message = QStringLiteral("Label3");
    // The greeting and the subtitle stand over both pictures, each of the three texts reaches a
    // pixel into the one below it, and the button covers the bottom of the message's box.
    const QSet overlaps{pairOf(greeting, subtitle),
                        pairOf(greeting, QStringLiteral("Image1")),
                        pairOf(greeting, QStringLiteral("Image2")),
                        pairOf(subtitle, QStringLiteral("Image1")),
                        pairOf(subtitle, QStringLiteral("Image2")),
                        pairOf(subtitle, message),
                        pairOf(message, QStringLiteral("Command1"))};
    // Sets are compared whole, so a missing overlap fails as well as an extra one. The greeting
    // ends at 120 + 1095 = 1215 and the subtitle starts at 1200, which is the one shared pixel;
    // the pictures end at 1440, clear of the message at 1560.
    QCOMPARE(widgets::testing::overlappingControls(room), overlaps);
    // The pictures alone start above the client area, so their tops are cut off.
    QCOMPARE(widgets::testing::controlsOutsideTheirParent(room),
             QStringList({QStringLiteral("Image1"), QStringLiteral("Image2")}));
}

void RoomTest::windowIsSizableWithMinimizeAndMaximize() {
    const Form4 room;
    QCOMPARE(room.windowTitle(), QStringLiteral("The Quibo Room"));
    QCOMPARE(room.parentWidget(), nullptr);
    QVERIFY(room.isWindow());
    // A window of fixed size would have equal minimum and maximum sizes.
    QVERIFY(room.minimumSize() != room.maximumSize());
    QVERIFY(room.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(room.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(room.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(button(room).text(), QStringLiteral("Kay-o Zip Ding Quibo!"));
    QVERIFY(button(room).isDefault());
}

void RoomTest::buttonAndEnterHideTheRoomAndTheNextShowIsTheSame_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("button") << false;
    QTest::newRow("Enter") << true;
}

void RoomTest::buttonAndEnterHideTheRoomAndTheNextShowIsTheSame() {
    QFETCH(const bool, byEnter);
    QuizLauncher launcher;
    launcher.showRoom();
    // A QPointer becomes null when its object is destroyed, which is how hiding is told from
    // unloading.
    const QPointer<Form4> room = launcher.room();
    QVERIFY(QTest::qWaitForWindowActive(room));
    // A size other than the first one, so that the last check can tell a kept room from a new one.
    room->resize(500, 300);
    if (byEnter)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        QTest::mouseClick(&button(*room), Qt::LeftButton);
    QVERIFY(!room->isVisible());
    // Carries out any deletion that hiding had scheduled; without this, a room about to be deleted
    // would still pass the next check.
    runDeferredDeletes();
    QVERIFY(!room.isNull());

    launcher.showRoom();
    QCOMPARE(launcher.room(), room.data());
    QVERIFY(room->isVisible());
    QCOMPARE(room->size(), QSize(500, 300));
}

void RoomTest::theCloseBoxUnloadsTheRoom() {
    QuizLauncher launcher;
    launcher.showRoom();
    const QPointer<Form4> room = launcher.room();
    room->resize(500, 300);
    QVERIFY(room->close());
    // The room may be deleted later rather than inside close(), so the pointer is read only after
    // pending deletions have run.
    runDeferredDeletes();
    QVERIFY(room.isNull());
    QCOMPARE(launcher.room(), nullptr);

    launcher.showRoom();
    QVERIFY(launcher.room() != nullptr);
    QVERIFY(launcher.room()->isVisible());
    QCOMPARE(launcher.room()->size(), Form4().size()); // loaded afresh, at its first size
}

void RoomTest::theRoomStartsWithTheFocusOnItsButtonAlone() {
    QuizLauncher launcher;
    launcher.showRoom();
    Form4 &room = *launcher.room();
    QVERIFY(QTest::qWaitForWindowActive(&room));
    QCOMPARE(QApplication::focusWidget(), &button(room));
    // Tab comes back to the button only if nothing else in the room accepts focus by Tab.
    QTest::keyClick(&button(room), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &button(room));
}

void RoomTest::textsHaveTheirLengthsAndFaces() {
    // The length includes both tildes. These counts catch an accidental edit to the fixed texts.
    QCOMPARE(hidden::RoomSubtitle.size(), 57);
    QVERIFY(hidden::RoomSubtitle.startsWith(QLatin1Char('~')));
    QVERIFY(hidden::RoomSubtitle.endsWith(QLatin1Char('~')));
    QCOMPARE(hidden::RoomMessage.size(), 1704);

    const Form4 room;
    QCOMPARE(label(room, "Label1").text(), QStringLiteral("WELCOME TO THE QUIBO ROOM!"));
    QCOMPARE(label(room, "Label2").text(), QString(hidden::RoomSubtitle));
    QCOMPARE(label(room, "Label3").text(), QString(hidden::RoomMessage));
    QVERIFY(!label(room, "Label3").text().contains(QLatin1Char('\n')));
    QCOMPARE(label(room, "Label1").alignment(), Qt::AlignHCenter | Qt::AlignTop);
    for (const char *name : {"Label1", "Label2", "Label3"})
        QVERIFY(label(room, name).wordWrap());

    const QFont greeting = label(room, "Label1").font();
    QCOMPARE(greeting.families().value(0), QStringLiteral("Cherry Bomb"));
    // Only an upper limit, since the text may be shown smaller to fit its box; the loop further
    // down holds the lower limit.
    QVERIFY(greeting.pointSizeF() <= 15.75);
    QVERIFY(greeting.bold());
    const QFont subtitle = label(room, "Label2").font();
    QCOMPARE(subtitle.families().value(0), QStringLiteral("MS Sans Serif"));
    QVERIFY(subtitle.pointSizeF() <= 9.75);
    QVERIFY(subtitle.italic());
    QVERIFY(!subtitle.bold());
    // Where a face is missing the label falls back to the default face, not to nothing.
    for (const QFont &font : {greeting, subtitle}) {
        QCOMPARE(font.families().value(1), room.font().family());
        // QFontInfo describes the font really in use, not the one asked for.
        QVERIFY(!QFontInfo(font).family().isEmpty());
    }
    QCOMPARE(label(room, "Label3").font().family(), room.font().family());

    // Every text is in sight; the message stops above the button that covers its box's bottom.
    for (const auto &[name, height] :
         {std::pair{"Label1", 1095}, {"Label2", 375}, {"Label3", 5520 - 1560}}) {
        // The message is allowed 5520 - 1560 = 3960 units, or 264 pixels, rather than its box's
        // full 4695, because the button hides the rest. heightForWidth gives the height of the
        // text once wrapped to the label's width.
        const QLabel &shown = label(room, name);
        QVERIFY2(shown.heightForWidth(shown.width()) <= widgets::toPixels(height), name);
        QVERIFY(shown.font().pointSizeF() >= widgets::MinimumPointSize);
    }
    QCOMPARE(widgets::testing::clippedCaptions(room), QStringList());
}

void RoomTest::thePictureIs32By32In256ColoursStretchedIntoBothImages() {
    // A picture that fails to load is null and has no size, so the next check catches it.
    const QImage picture(QString::fromLatin1(resources::QuiboPicture));
    QCOMPARE(picture.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    }
    // More than 16 distinct colours rules out a 16-colour picture, and 256 is the most that one
    // byte per pixel can index.
    QVERIFY(colours.size() > 16);
    QVERIFY(colours.size() <= 256);

    const Form4 room;
    QCOMPARE(room.windowIcon().availableSizes().value(0), QSize(32, 32));
    // QImage's comparison depends on the format, so both sides are converted to the same one
    // first.
    QCOMPARE(room.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             picture.convertToFormat(QImage::Format_ARGB32));
    for (const char *name : {"Image1", "Image2"}) {
        const QLabel &image = label(room, name);
        // The label does the stretching when it paints; its pixmap stays 32 by 32 and can be
        // compared with the source directly.
        QVERIFY(image.hasScaledContents());
        QCOMPARE(image.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 picture.convertToFormat(QImage::Format_ARGB32));
    }
}

void RoomTest::textsStandOutFromThePicturesBehindThem_data() {
    QTest::addColumn<QString>("greetingFace");
    QTest::addColumn<bool>("faceMissing");
    QTest::addColumn<bool>("darkDesktop"); // the desktop's colours light text on dark
    QTest::newRow("greeting's own face") << QString(Form4::GreetingFace) << false << false;
    // A family name meant to match no installed font, which forces the fallback.
    QTest::newRow("greeting's face missing")
        << QStringLiteral("Varnook No Such Face") << true << false;
    QTest::newRow("a dark desktop") << QString(Form4::GreetingFace) << false << true;
}

// WCAG 2 asks normal text for a contrast of at least 4.5 to 1 with what lies behind it; every
// glyph pixel over a picture is held to it, anti-aliased edges included. The fallback face is
// wider than the greeting's own, so it stands over more of the pictures.
void RoomTest::textsStandOutFromThePicturesBehindThem() {
    QFETCH(const QString, greetingFace);
    QFETCH(const bool, faceMissing);
    QFETCH(const bool, darkDesktop);
    const QPalette desktop = QApplication::palette();
    // The palette is changed before the room is made, so that its constructor already sees the
    // dark colours.
    if (darkDesktop) {
        QPalette dark = desktop;
        dark.setColor(QPalette::Window, Qt::black);
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
    }
    // QLatin1String only points at its characters, so the bytes need a named owner that outlives
    // the constructor call.
    const QByteArray face = greetingFace.toLatin1();
    Form4 room{QLatin1String(face)};
    // Put back before the first check, because a failing check returns from the function at once
    // and would leave the dark palette to later tests.
    QApplication::setPalette(desktop);
    const QString shownFace = QFontInfo(label(room, "Label1").font()).family();
    // Makes sure the row tests the face it names; otherwise a font that isn't installed would
    // quietly turn the first row into the fallback case.
    QCOMPARE(shownFace, faceMissing ? QFontInfo(room.font()).family() : greetingFace);

    const TextOverPictures found = textOverPictures(room);
    // With no glyph over a picture, worst would stay at 21 and the contrast check would pass
    // without testing anything.
    QVERIFY(found.glyphPixels > 0);
    QVERIFY2(
        found.worst >= 4.5,
        qPrintable(
            QStringLiteral("contrast %1 to 1, %2").arg(found.worst, 0, 'f', 2).arg(found.where)));
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RoomTest)
#include "room_test.moc"

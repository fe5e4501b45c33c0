#include "form4.h"

#include "controls.h"
#include "texts.h"

#include "windows/control_geometry.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace hidden {

namespace {

using varnook::TwipsRect;

// The window's layout in twips, every control relative to the client area. The pictures start
// above the client area, so their top is cut off.
constexpr int ClientWidth = 6525;
constexpr int ClientHeight = 6270;
constexpr TwipsRect Label1Place{1080, 120, 4455, 1095};
constexpr TwipsRect Label2Place{600, 1200, 5535, 375};
constexpr TwipsRect Label3Place{120, 1560, 6375, 4695};
constexpr TwipsRect Image1Place{0, -240, 1560, 1680};
constexpr TwipsRect Image2Place{4920, -240, 1560, 1680};
constexpr TwipsRect Command1Place{2160, 5520, 1935, 615};

// The greeting's display face, and the subtitle's face; where one is missing the label falls back
// to the window's default face, in the same size and style.
constexpr QLatin1String GreetingFace{"Cherry Bomb"};
constexpr QLatin1String SubtitleFace{"MS Sans Serif"};

// The default font asking for face first, falling back to the default face.
QFont preferring(const QFont &base, QLatin1String face, QFont::StyleHint hint) {
    QFont font = base;
    font.setFamilies({face, base.family()});
    font.setStyleHint(hint);
    return font;
}

} // namespace

Form4::Form4()
    : QWidget(nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("The Quibo Room"));
    const QPixmap picture(QString::fromLatin1(QuiboPicture));
    setWindowIcon(QIcon(picture));
    resize(varnook::toPixels(ClientWidth, ClientHeight));

    // The pictures lie beneath the greeting, which overlaps the right one.
    for (const auto &[name, twips] : {std::pair{"Image1", Image1Place}, {"Image2", Image2Place}}) {
        QLabel *image = addLabel(*this, name, {}, twips);
        image->setPixmap(picture);
        image->setScaledContents(true);
    }

    QLabel *greeting = addLabel(*this, "Label1", RoomGreeting, Label1Place);
    greeting->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont greetingFont = preferring(font(), GreetingFace, QFont::Decorative);
    greetingFont.setPointSizeF(15.75);
    greetingFont.setBold(true);
    greeting->setFont(greetingFont);
    fitLabel(*greeting, greeting->height());

    QLabel *subtitle = addLabel(*this, "Label2", RoomSubtitle, Label2Place);
    QFont subtitleFont = preferring(font(), SubtitleFace, QFont::SansSerif);
    subtitleFont.setPointSizeF(9.75);
    subtitleFont.setItalic(true);
    subtitle->setFont(subtitleFont);
    fitLabel(*subtitle, subtitle->height());

    // The button covers the bottom of the message's box, so the message fits above it.
    QLabel *message = addLabel(*this, "Label3", RoomMessage, Label3Place);
    fitLabel(*message, varnook::toPixels(Command1Place.top - Label3Place.top));

    // Made last, so it lies above the message where the two overlap.
    m_button = addButton(*this, "Command1", QStringLiteral("Kay-o Zip Ding Quibo!"), Command1Place);
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, &Form4::Command1_Click);
    m_button->setFocus();
}

void Form4::Command1_Click() {
    hide();
}

} // namespace hidden

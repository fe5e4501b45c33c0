#include "form4.h"

#include "texts.h"

#include "windows/control_geometry.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace hidden {

namespace {

using varnook::place;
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

QLabel *addLabel(QWidget &window, const char *name, TwipsRect twips) {
    auto *label = new QLabel(&window);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(*label, twips);
    return label;
}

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
        QLabel *image = addLabel(*this, name, twips);
        image->setPixmap(picture);
        image->setScaledContents(true);
    }

    QLabel *greeting = addLabel(*this, "Label1", Label1Place);
    greeting->setText(RoomGreeting);
    greeting->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont greetingFont = preferring(font(), GreetingFace, QFont::Decorative);
    greetingFont.setPointSizeF(15.75);
    greetingFont.setBold(true);
    greeting->setFont(greetingFont);

    QLabel *subtitle = addLabel(*this, "Label2", Label2Place);
    subtitle->setText(RoomSubtitle);
    QFont subtitleFont = preferring(font(), SubtitleFace, QFont::SansSerif);
    subtitleFont.setPointSizeF(9.75);
    subtitleFont.setItalic(true);
    subtitle->setFont(subtitleFont);

    addLabel(*this, "Label3", Label3Place)->setText(RoomMessage);

    // Made last, so it lies above the message where the two overlap.
    m_button = new QPushButton(QStringLiteral("Kay-o Zip Ding Quibo!"), this);
    m_button->setObjectName(QStringLiteral("Command1"));
    m_button->setDefault(true);
    m_button->setAutoDefault(true);
    place(*m_button, Command1Place);
    connect(m_button, &QPushButton::clicked, this, &Form4::Command1_Click);
    m_button->setFocus();
}

void Form4::Command1_Click() {
    hide();
}

} // namespace hidden

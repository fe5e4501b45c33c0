#include "hidden/form4.h"

#include "hidden/controls.h"
#include "hidden/texts.h"

#include "resources/icons.h"
#include "widgets/control_geometry.h"
#include "widgets/fit_text.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

namespace hidden {

namespace {

using widgets::TwipsRect;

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

// A label's font: a face of its own, asked for first, and the window's default face after it,
// for where that face is missing; the same size and style in either.
struct LabelFont {
    QLatin1String face;
    QFont::StyleHint hint = QFont::AnyStyle;
    double pointSize = 0;
    bool bold = false;
    bool italic = false;
};

constexpr LabelFont greetingFont(QLatin1String face) {
    return {face, QFont::Decorative, 15.75, true, false};
}
constexpr LabelFont SubtitleFont{QLatin1String{"MS Sans Serif"}, QFont::SansSerif, 9.75, false,
                                 true};

// Gives label its font, then fits its text within the label.
void setLabelFont(QLabel &label, const LabelFont &wanted) {
    QFont font = label.font();
    font.setFamilies({wanted.face, font.family()});
    font.setStyleHint(wanted.hint);
    font.setPointSizeF(wanted.pointSize);
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    label.setFont(font);
    widgets::fitLabel(label, label.height());
}

} // namespace

Form4::Form4(QLatin1String greetingFace)
    : QWidget(nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("The Quibo Room"));
    // The texts stand over this program's own pictures, drawn light where they do: the room
    // keeps the style's light palette, dark text, whatever the desktop's colours are.
    setPalette(style()->standardPalette());
    const QPixmap picture(QString::fromLatin1(resources::QuiboPicture));
    setWindowIcon(resources::quiboIcon());
    resize(widgets::toPixels(ClientWidth, ClientHeight));

    // The pictures lie beneath the greeting and the subtitle, which stand over both; the picture
    // is drawn light where they do (resources/draw_quibo.py).
    for (const auto &[name, twips] : {std::pair{"Image1", Image1Place}, {"Image2", Image2Place}}) {
        QLabel *image = addLabel(*this, name, {}, twips);
        image->setPixmap(picture);
        image->setScaledContents(true);
    }

    QLabel *greeting = addLabel(*this, "Label1", RoomGreeting, Label1Place);
    greeting->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setLabelFont(*greeting, greetingFont(greetingFace));
    setLabelFont(*addLabel(*this, "Label2", RoomSubtitle, Label2Place), SubtitleFont);

    // The button covers the bottom of the message's box, so the message fits above it.
    QLabel *message = addLabel(*this, "Label3", RoomMessage, Label3Place);
    widgets::fitLabel(*message, widgets::toPixels(Command1Place.top - Label3Place.top));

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

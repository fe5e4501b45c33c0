#include "hidden/controls.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace hidden {

namespace {

// Shrinks control's font until fits(font) holds or the font reaches MinimumPointSize.
template <typename Fits> void shrinkUntil(QWidget &control, Fits fits) {
    constexpr double Step = 0.25;
    QFont font = control.font();
    while (!fits(font) && font.pointSizeF() - Step >= MinimumPointSize)
        font.setPointSizeF(font.pointSizeF() - Step);
    control.setFont(font);
}

} // namespace

QLabel *addLabel(QWidget &window, const char *name, const QString &text, widgets::TwipsRect twips) {
    auto *label = new QLabel(text, &window);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    widgets::place(*label, twips);
    return label;
}

QPushButton *addButton(QWidget &window, const char *name, const QString &caption,
                       widgets::TwipsRect twips) {
    auto *button = new QPushButton(caption, &window);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(true);
    widgets::place(*button, twips);
    fitButton(*button);
    return button;
}

void fitLabel(QLabel &label, int height) {
    const QRect box(0, 0, label.width(), 0);
    const int flags = static_cast<int>(label.alignment()) | Qt::TextWordWrap;
    shrinkUntil(label, [&](const QFont &font) {
        return QFontMetrics(font).boundingRect(box, flags, label.text()).height() <= height;
    });
}

void fitButton(QPushButton &button) {
    shrinkUntil(button, [&](const QFont &font) {
        button.setFont(font);
        return button.sizeHint().width() <= button.width();
    });
}

} // namespace hidden

#include "widgets/fit_text.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <climits>

namespace widgets {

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

void fitLabel(QLabel &label, int height) {
    const QRect box(0, 0, label.width(), 0);
    const int flags = static_cast<int>(label.alignment()) | Qt::TextWordWrap;
    shrinkUntil(label, [&](const QFont &font) {
        return QFontMetrics(font).boundingRect(box, flags, label.text()).height() <= height;
    });
}

void fitButton(QPushButton &button) {
    // Measured against the room the style draws the caption in, less a frame's width on each
    // side so that the caption does not touch the bevel: the button's size hint would not do, as
    // a style may ask a captioned button to be wider than the layout makes it whatever its
    // caption.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    const QStyle &style = *button.style();
    const QRect room = style.subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const int clear = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    shrinkUntil(button, [&](const QFont &font) {
        const QSize caption = QFontMetrics(font).size(Qt::TextShowMnemonic, button.text());
        return caption.width() + 2 * clear <= room.width() && caption.height() <= room.height();
    });
}

void fitFrameCaption(QGroupBox &frame) {
    // A frame's children take its font unless they have their own: give them theirs first.
    int firstTop = INT_MAX;
    for (QWidget *child : frame.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QFont own = child->font();
        own.setResolveMask(QFont::AllPropertiesResolved);
        child->setFont(own);
        firstTop = std::min(firstTop, child->y());
    }
    // The caption stands at the frame's top left, as high as a line of its face.
    shrinkUntil(frame, [&](const QFont &font) {
        const QFontMetrics metrics(font);
        return metrics.height() <= firstTop &&
               metrics.horizontalAdvance(frame.title()) <= frame.width();
    });
}

} // namespace widgets

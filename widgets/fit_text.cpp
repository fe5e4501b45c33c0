#include "widgets/fit_text.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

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
    shrinkUntil(button, [&](const QFont &font) {
        button.setFont(font);
        const QSize needed = button.sizeHint();
        return needed.width() <= button.width() && needed.height() <= button.height();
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

#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace widgets {

// Every window's layout is given in twips, 1/1440 inch; at 96 dots per inch that is 15 twips to a
// pixel. This is the one place that converts them.
inline constexpr int TwipsPerPixel = 15;

// A control's place and size in twips, relative to its parent's client area.
struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

[[nodiscard]] constexpr int toPixels(int twips) {
    return twips / TwipsPerPixel;
}

[[nodiscard]] constexpr QRect toPixels(TwipsRect twips) {
    return {toPixels(twips.left), toPixels(twips.top), toPixels(twips.width),
            toPixels(twips.height)};
}

[[nodiscard]] constexpr QSize toPixels(int widthTwips, int heightTwips) {
    return {toPixels(widthTwips), toPixels(heightTwips)};
}

// Puts a control at its place, converted to pixels.
void place(QWidget &control, TwipsRect twips);

} // namespace widgets

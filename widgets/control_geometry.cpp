/*
 * Sets a control's geometry from twips: 1440 wide becomes 96 pixels.
 */
#include "widgets/control_geometry.h"

#include <QWidget>

namespace widgets {

void place(QWidget &control, TwipsRect twips) {
    control.setGeometry(toPixels(twips));
}

} // namespace widgets

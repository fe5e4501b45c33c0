/*
 * Sets a control's geometry in pixels from a rectangle in twips.
 */
#include "control_geometry.h"

#include <QWidget>

namespace varnook {

void place(QWidget &control, TwipsRect twips) {
    control.setGeometry(toPixels(twips));
}

} // namespace varnook

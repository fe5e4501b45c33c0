#pragma once

#include "widgets/control_geometry.h"

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace hidden {

// A label on window at its place: plain text, left-aligned from the top and wrapped within the
// label's width.
QLabel *addLabel(QWidget &window, const char *name, const QString &text, widgets::TwipsRect twips);

// A button on window at its place, pressed by Enter while it has the focus, its caption fitted
// with fitButton.
QPushButton *addButton(QWidget &window, const char *name, const QString &caption,
                       widgets::TwipsRect twips);

// The smallest point size the fitting below goes down to.
inline constexpr double MinimumPointSize = 6.0;

// The fitting keeps a control's text in sight within its fixed place when the default face is
// wider than the layout allows for: the font shrinks a quarter point at a time until the text
// fits, down to MinimumPointSize. A text that fits keeps its font; the control keeps its place.

// A wrapping label's text fits when, wrapped to the label's width, it is no taller than height.
void fitLabel(QLabel &label, int height);

// A button's caption fits when the button needs no more than its width.
void fitButton(QPushButton &button);

} // namespace hidden

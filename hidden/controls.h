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
// within it (see widgets/fit_text.h).
QPushButton *addButton(QWidget &window, const char *name, const QString &caption,
                       widgets::TwipsRect twips);

} // namespace hidden

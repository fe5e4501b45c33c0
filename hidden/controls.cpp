/*
 * Builds the labels and buttons of the hidden windows. Each is made a child of its window, which
 * then owns and deletes it.
 */
#include "hidden/controls.h"

#include "widgets/fit_text.h"

#include <QLabel>
#include <QPushButton>

namespace hidden {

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
    // Outside a QDialog this is off by default, and Enter would not press the focused button.
    button->setAutoDefault(true);
    widgets::place(*button, twips);
    widgets::fitButton(*button);
    return button;
}

} // namespace hidden

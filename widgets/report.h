#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace widgets {

// How a window tells the user that a command failed. Tests pass their own to collect the texts.
using Report = std::function<void(const QString &message)>;

// The windows' own way: a warning message box titled "Varnook" over parent, with an OK button.
[[nodiscard]] Report messageBoxReport(QWidget *parent);

} // namespace widgets

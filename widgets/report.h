#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace widgets {

// How a window tells the user that a command failed. Tests pass their own to collect the texts.
using Report = std::function<void(const QString &message)>;

// The windows' own way: a warning message box titled "Varnook" over parent, with an OK button.
[[nodiscard]] Report messageBoxReport(QWidget *parent);

// How a window tells the user what a command did or found, when that is worth saying: digests to
// copy, the file a patch went to. Tests pass their own to collect the texts.
using Inform = std::function<void(const QString &message)>;

// The windows' own way: a modal information dialog titled "Varnook" over parent, with an OK
// button, whose text can be selected with the mouse and the keyboard and copied. Plain text is
// wrapped; rich text keeps its own lines, the dialog as wide as the widest.
[[nodiscard]] Inform messageBoxInform(QWidget *parent);

// A path (or the system's text about one) as every window shows it: decoded as the file system
// decodes names, so that a name that is not valid UTF-8 reads the same in a list, a caption and
// a message.
[[nodiscard]] QString shownPath(const std::string &path);

} // namespace widgets

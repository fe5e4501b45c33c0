#pragma once

#include <QIcon>

// The windows' icons and pictures, compiled in by the resources library: each picture's resource
// path, and each window icon as one QIcon for the whole process. An icon built anew for every
// window would have a cache key of its own, so the pixmaps the window system takes of it would
// pile up in Qt's pixmap cache, window after window. The icons are built on first use, which
// must come after the QApplication is made, and never destroyed: a static QIcon would go after
// the QApplication has, pixmaps and all.

namespace resources {

// The program's picture, 32 x 32 in 16 colours.
inline constexpr const char *ProgramIcon = ":/varnook.xpm";

// The program's icon at every size it is drawn at, from 16 to 256 pixels, so that the window
// manager, the task switcher and the dock each show a picture made for their size: the main
// window's and the application's. Its first size is the 32 x 32 picture of ProgramIcon, which
// stays the windows' own; a picture that cannot be read is left out.
[[nodiscard]] const QIcon &programIcon();

// The Open ROM dialog's picture, 32 x 32 in 256 colours, and its icon.
inline constexpr const char *OpenRomIcon = ":/open_rom.xpm";
[[nodiscard]] const QIcon &openRomIcon();

// The quiz's and the hidden room's picture, 32 x 32 in 256 colours: the room's two images, and
// as quiboIcon() both windows' icon.
inline constexpr const char *QuiboPicture = ":/quibo.xpm";
[[nodiscard]] const QIcon &quiboIcon();

} // namespace resources

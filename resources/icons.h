#pragma once

#include <QIcon>
#include <QString>

// The resource paths of the windows' icons and pictures, compiled in by the resources library.

namespace resources {

// The program's icon, 32 x 32 in 16 colours: the main window's and the application's.
inline constexpr const char *ProgramIcon = ":/varnook.xpm";

// The Open ROM dialog's icon, 32 x 32 in 256 colours.
inline constexpr const char *OpenRomIcon = ":/open_rom.xpm";

// The Open ROM dialog's icon as one QIcon for the whole process, built on first use (after the
// QApplication). An icon built anew for every dialog has a cache key of its own, so the pixmaps
// the window system takes of it pile up in Qt's pixmap cache, dialog after dialog. It is never
// destroyed: a static QIcon would go after the QApplication has, pixmaps and all.
[[nodiscard]] inline const QIcon &openRomIcon() {
    static const QIcon *const icon = new QIcon(QString::fromLatin1(OpenRomIcon));
    return *icon;
}

// The quiz's and the hidden room's picture, 32 x 32 in 256 colours: both windows' icon, and the
// room's two images.
inline constexpr const char *QuiboPicture = ":/quibo.xpm";

} // namespace resources

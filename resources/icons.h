#pragma once

#include <QIcon>

// The resource paths of the windows' icons and pictures, compiled in by the resources library.

namespace resources {

// The program's icon, 32 x 32 in 16 colours: the main window's and the application's.
inline constexpr const char *ProgramIcon = ":/varnook.xpm";

// The program's icon at every size it is drawn at, from 16 to 256 pixels, so that the window
// manager, the task switcher and the dock each show a picture made for their size. Its first
// size is the 32 x 32 picture of ProgramIcon, which stays the windows' own. Built once, on the
// first call, which must come after the QGuiApplication is made; a picture that cannot be read
// is left out, and without ProgramIcon the first size is another.
[[nodiscard]] const QIcon &ProgramIconAllSizes();

// The Open ROM dialog's icon, 32 x 32 in 256 colours.
inline constexpr const char *OpenRomIcon = ":/open_rom.xpm";

// The quiz's and the hidden room's picture, 32 x 32 in 256 colours: both windows' icon, and the
// room's two images.
inline constexpr const char *QuiboPicture = ":/quibo.xpm";

} // namespace resources

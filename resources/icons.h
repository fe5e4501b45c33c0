#pragma once

// The resource paths of the windows' icons and pictures, compiled in by the resources library.

namespace resources {

// The program's icon, 32 x 32 in 16 colours: the main window's and the application's.
inline constexpr const char *ProgramIcon = ":/varnook.xpm";

// The Open ROM dialog's icon, 32 x 32 in 256 colours.
inline constexpr const char *OpenRomIcon = ":/open_rom.xpm";

// The quiz's and the hidden room's picture, 32 x 32 in 256 colours: both windows' icon, and the
// room's two images.
inline constexpr const char *QuiboPicture = ":/quibo.xpm";

} // namespace resources

#pragma once

// The resource paths of the windows' icons, compiled in by the resources library.

namespace varnook {

// The program's icon, 32 x 32 in 16 colours: the main window's and the application's.
inline constexpr const char *ProgramIcon = ":/varnook.xpm";

// The Open ROM dialog's icon, 32 x 32 in 256 colours.
inline constexpr const char *OpenRomIcon = ":/open_rom.xpm";

} // namespace varnook

#pragma once

#include <windows.h>

namespace front::win32 {

// frame moved as little as needed to lie wholly inside area; a frame larger
// than area keeps its top left corner inside, so that its title bar can be
// reached.
RECT MovedInside(const RECT& frame, const RECT& area);

// frame moved wholly into the work area (the screen without the taskbar) of
// the monitor it mostly lies on, or of the nearest one.
RECT MovedOntoWorkArea(const RECT& frame);

}  // namespace front::win32

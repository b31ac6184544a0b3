#pragma once

#include <windows.h>

namespace front::win32 {

// Registers a window class of the program's with its icon and the arrow
// cursor; background 0 leaves the painting to the window itself.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background);

}  // namespace front::win32

/*
 * Describes a window class to the system, tying its name to the procedure that gets its windows'
 * messages.
 */
#include "front/win32/window_class.h"

#include "front/win32/resource_ids.h"

namespace front::win32 {

void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background) {
  // Zeroed, so that fields not set below, such as the style, are 0.
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PELLORIN));
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  ::RegisterClassExW(&windowClass);
}

}  // namespace front::win32

#pragma once

#include <windows.h>

namespace front::win32 {

// Registers a window class of the program's with its icon and the arrow
// cursor; background 0 leaves the painting to the window itself.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background);

// The application's own top-level window: never seen itself (it has no
// size), it carries the application title and icon on the taskbar entry and
// owns the main window, which therefore has no taskbar entry of its own.
// Activating the entry activates the main window; closing it closes the
// main window.
class Application {
 public:
  explicit Application(HINSTANCE instance);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HWND Handle() const { return handle_; }
  // The window that activation and closing are passed on to.
  void SetMainWindow(HWND window) { main_ = window; }
  // Puts the taskbar entry up, once the main window is shown.
  void Show();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  HWND main_ = nullptr;
};

}  // namespace front::win32

/*
 * Keeps a zero-size window that stands for the program on the taskbar and relays activation and
 * closing to the main window. The constructor hands its this pointer to CreateWindowExW, and
 * WindowProc keeps it in the window's user data to reach main_. Until SetMainWindow is called
 * there is nothing to relay to.
 */
#include "front/win32/application.h"

#include "front/win32/resource_ids.h"
#include "front/window_layout.h"
#include "text/wide_text.h"

namespace front::win32 {

namespace {

constexpr wchar_t ClassName[] = L"TApplication";

}  // namespace

Application::Application(HINSTANCE instance) {
  RegisterWindowClass(instance, ClassName, WindowProc, nullptr);
  // Minimisable, so that the taskbar entry offers it; no size, so that
  // nothing of it is ever seen.
  handle_ = ::CreateWindowExW(
      0, ClassName, text::ToWide(front::ApplicationTitle).c_str(),
      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, ::GetSystemMetrics(SM_CXSCREEN) / 2,
      ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance, this);
}

Application::~Application() {
  // Destroying an owner window destroys the windows it owns too, so wWinMain declares the form
  // after this object and the form goes first.
  if (handle_ != nullptr) ::DestroyWindow(handle_);
}

void Application::Show() { ::ShowWindow(handle_, SW_SHOWNOACTIVATE); }

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO.
  const auto* self = reinterpret_cast<Application*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  const HWND main = self != nullptr ? self->main_ : nullptr;
  switch (message) {
    case WM_ACTIVATE:
      // The taskbar entry was clicked: the main window takes over.
      if (LOWORD(wParam) != WA_INACTIVE && main != nullptr && ::IsWindowEnabled(main)) {
        ::SetActiveWindow(main);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Posted, so the main window handles its own closing; returning 0 keeps DefWindowProcW from
      // destroying this window.
      if (main != nullptr) ::PostMessageW(main, WM_CLOSE, 0, 0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background) {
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

#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "front/win32/application.h"
#include "front/win32/error_box.h"
#include "front/win32/message_loop.h"
#include "front/win32/tform1.h"
#include "text/wide_text.h"

namespace {

// The full path of a pet file named on the command line, as the dialog
// would give it, so that every message names it the same way.
std::wstring FullPath(const wchar_t* path) {
  const DWORD length = ::GetFullPathNameW(path, 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(path, length, full.data(), nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return full;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  front::win32::Application application(instance);
  front::win32::TForm1 form(instance, application.Handle());
  front::win32::Form1 = &form;
  application.SetMainWindow(form.Handle);
  form.Show(show);
  application.Show();

  // A pet file named on the command line, as "Open with" and a double click
  // in Explorer name it, is rescued as if chosen in the dialog.
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments != nullptr) {
    if (count == 2) {
      form.OpenPet(text::ToUtf8(FullPath(arguments[1])));
    } else if (count > 2) {
      front::win32::ShowErrorBox(
          form.Handle, "Pellorin opens one pet file at a time (usage: Pellorin.exe [pet file]).");
    }
    ::LocalFree(arguments);
  }

  const int status = front::win32::RunMessageLoop(form.Handle);
  front::win32::Form1 = nullptr;
  return status;
}

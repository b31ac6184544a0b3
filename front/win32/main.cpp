#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include "front/win32/application.h"
#include "front/win32/message_loop.h"
#include "front/win32/tform1.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  front::win32::Application application(instance);
  front::win32::TForm1 form(instance, application.Handle());
  front::win32::Form1 = &form;
  application.SetMainWindow(form.Handle);
  form.Show(show);
  application.Show();

  const int status = front::win32::RunMessageLoop(form.Handle);
  front::win32::Form1 = nullptr;
  return status;
}

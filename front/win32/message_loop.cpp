/*
 * Pumps the thread's messages, until WM_QUIT or until the queue is empty; either way the dialog
 * manager sees them first, so Tab works during a command too.
 */
#include "front/win32/message_loop.h"

namespace front::win32 {

namespace {

void Deliver(HWND window, MSG& message) {
  if (window != nullptr && ::IsDialogMessageW(window, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

}  // namespace

int RunMessageLoop(HWND window) {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(window, message);
  return static_cast<int>(message.wParam);
}

void ProcessMessages(HWND window) {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageW has already removed the WM_QUIT; unless it is posted again, RunMessageLoop
    // never sees it.
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Deliver(window, message);
  }
}

}  // namespace front::win32

#pragma once

#include <windows.h>

namespace front::win32 {

// Runs the message loop until the main window ends it; window is the main
// window, whose keyboard navigation (Tab between its controls) the dialog
// manager handles. Returns the exit status.
int RunMessageLoop(HWND window);

// Lets every queued message run and returns when the queue is empty, so
// that the memo is painted before the disk write starts. A request to quit
// stays queued for the loop.
void ProcessMessages(HWND window);

}  // namespace front::win32

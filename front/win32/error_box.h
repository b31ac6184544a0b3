#pragma once

#include <windows.h>

#include <string_view>

#include "front/click_runner.h"

namespace front::win32 {

// The modal error box for a failure: its description as the text, the
// application title as the caption, an error icon and one OK button.
void ShowErrorBox(HWND owner, std::string_view description);

// The same box for a failure of the command: with the warning icon for a
// warning, else the error icon.
void ShowFailureBox(HWND owner, std::string_view description, FailureKind kind);

}  // namespace front::win32

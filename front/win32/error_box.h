#pragma once

#include <windows.h>

#include <string_view>

namespace front::win32 {

// The modal error box for a failure: its description as the text, the
// application title as the caption, an error icon and one OK button.
void ShowErrorBox(HWND owner, std::string_view description);

}  // namespace front::win32

/*
 * Shows failures in a modal message box, with the texts converted to wide strings for Windows.
 */
#include "front/win32/error_box.h"

#include "front/window_layout.h"
#include "text/wide_text.h"

namespace front::win32 {

void ShowErrorBox(HWND owner, std::string_view description) {
  ShowFailureBox(owner, description, FailureKind::Error);
}

// Returns only once the box is dismissed; the converted strings are temporaries that last until
// then.
void ShowFailureBox(HWND owner, std::string_view description, FailureKind kind) {
  const UINT icon = kind == FailureKind::Warning ? MB_ICONWARNING : MB_ICONERROR;
  ::MessageBoxW(owner, text::ToWide(description).c_str(),
                text::ToWide(front::ApplicationTitle).c_str(), icon | MB_OK);
}

}  // namespace front::win32

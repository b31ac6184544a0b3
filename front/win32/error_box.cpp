#include "front/win32/error_box.h"

#include "front/window_layout.h"
#include "text/wide_text.h"

namespace front::win32 {

void ShowErrorBox(HWND owner, std::string_view description) {
  ::MessageBoxW(owner, text::ToWide(description).c_str(),
                text::ToWide(front::ApplicationTitle).c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace front::win32

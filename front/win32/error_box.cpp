#include "front/win32/error_box.h"

#include "front/app_title.h"
#include "text/wide_text.h"

namespace win32 {

void ShowErrorBox(HWND owner, std::string_view description) {
  ::MessageBoxW(owner, pet::ToWide(description).c_str(),
                pet::ToWide(front::ApplicationTitle).c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace win32

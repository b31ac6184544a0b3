#include "front/win32/open_dialog.h"

#include <commdlg.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "text/wide_text.h"

namespace win32 {

namespace {

// The one filter, "pet files|*.pet", as the dialog takes it.
constexpr wchar_t Filter[] = L"pet files\0*.pet\0";
// Room for a long path, beyond the classic 260 characters.
constexpr DWORD PathRoom = 32768;

}  // namespace

void OpenDialog::SetInitialDir(const std::string& folder) { initialDir_ = pet::ToWide(folder); }

bool OpenDialog::Execute() {
  std::vector<wchar_t> name(PathRoom, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = Filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = PathRoom;
  dialog.lpstrInitialDir = initialDir_.empty() ? nullptr : initialDir_.c_str();
  dialog.Flags = Options;
  if (!::GetOpenFileNameW(&dialog)) {
    // Zero when the user cancelled; otherwise the dialog itself failed.
    if (const DWORD error = ::CommDlgExtendedError(); error != 0) {
      throw std::runtime_error("The file-open dialog failed (dialog error " +
                               std::to_string(error) + ")");
    }
    return false;
  }
  fileName_ = name.data();
  return true;
}

std::string OpenDialog::FileName() const { return pet::ToUtf8(fileName_); }

}  // namespace win32

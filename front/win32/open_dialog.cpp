#include "front/win32/open_dialog.h"

#include <commdlg.h>

#include <string>
#include <system_error>
#include <vector>

#include "front/window_layout.h"
#include "pet/pet_error.h"
#include "text/wide_text.h"

namespace front::win32 {

namespace {

// The layout's filter as the dialog takes it: each '|' a null character,
// and one more at the end.
std::wstring DialogFilter() {
  std::wstring filter = text::ToWide(front::layout::PetFileFilter);
  for (wchar_t& c : filter) {
    if (c == L'|') c = L'\0';
  }
  return filter + L'\0';
}
// Room for a long path, beyond the classic 260 characters.
constexpr DWORD PathRoom = 32768;

}  // namespace

void OpenDialog::SetInitialDir(const std::string& folder) { initialDir_ = text::ToWide(folder); }

bool OpenDialog::Execute() {
  std::vector<wchar_t> name(PathRoom, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  const std::wstring filter = DialogFilter();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = PathRoom;
  dialog.lpstrInitialDir = initialDir_.empty() ? nullptr : initialDir_.c_str();
  // Where the folder is missing the dialog opens elsewhere; its title says
  // where Pellorin looked.
  std::wstring title;
  if (!initialDir_.empty()) {
    const DWORD attributes = ::GetFileAttributesW(initialDir_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      title = L"Open (the game's folder " + initialDir_ + L" was not found)";
      dialog.lpstrTitle = title.c_str();
    }
  }
  dialog.Flags = Options;
  if (!::GetOpenFileNameW(&dialog)) {
    // Zero when the user cancelled; otherwise the dialog itself failed.
    if (const DWORD error = ::CommDlgExtendedError(); error != 0) {
      const std::string folder = initialDir_.empty() ? "." : text::ToUtf8(initialDir_);
      throw pet::PetFileError(std::make_error_code(std::errc::io_error),
                              folder + ": the file-open dialog failed to open here (dialog error " +
                                  std::to_string(error) + ")");
    }
    return false;
  }
  fileName_ = name.data();
  return true;
}

std::string OpenDialog::FileName() const { return text::ToUtf8(fileName_); }

}  // namespace front::win32

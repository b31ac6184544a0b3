#pragma once

#include <windows.h>

#include <string>

#include "front/rescue_command.h"

namespace front::win32 {

// The file chooser as the system's common file-open dialog. Titled "Open",
// or, when the initial folder is not there, naming the folder not found.
class OpenDialog : public front::FileChooser {
 public:
  // The read-only check box hidden, the dialog resizable, and a typed name
  // of a file that does not exist accepted: the load reports it.
  static constexpr DWORD Options = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;

  void SetOwner(HWND owner) { owner_ = owner; }
  void SetInitialDir(const std::string& folder) override;
  bool Execute() override;
  std::string FileName() const override;

 private:
  HWND owner_ = nullptr;
  std::wstring initialDir_;
  std::wstring fileName_;
};

}  // namespace front::win32

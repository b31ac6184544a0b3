#include "pet/system/error_text.h"

#include <windows.h>

#include <string_view>

#include "text/wide_text.h"

namespace pet::system {

namespace {

struct KnownError {
  DWORD Code;
  const char* Text;
};

// The failures a player meets, worded for them and in English on every
// Windows; the rest come from the system.
constexpr KnownError KnownErrors[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Access is denied"},
    {ERROR_WRITE_PROTECT, "The disk is write-protected"},
    {ERROR_NOT_READY, "The drive is not ready"},
    {ERROR_SHARING_VIOLATION, "The file is in use by another program"},
    {ERROR_LOCK_VIOLATION, "The file is in use by another program"},
    {ERROR_HANDLE_DISK_FULL, "There is not enough space on the disk"},
    {ERROR_DISK_FULL, "There is not enough space on the disk"},
    {ERROR_FILE_EXISTS, "The file exists"},
    {ERROR_ALREADY_EXISTS, "The file exists"},
    {ERROR_INVALID_NAME, "The file name is not valid"},
    {ERROR_FILENAME_EXCED_RANGE, "The file name is too long"},
    {ERROR_DIRECTORY, "The folder name is not valid"},
    {ERROR_NETNAME_DELETED, "The network name is no longer available"},
};

std::string FromSystem(DWORD code, DWORD language) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::string result = ToUtf8(std::wstring_view(text, length));
  ::LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == '.' || result.back() == ' ')) {
    result.pop_back();
  }
  return result;
}

}  // namespace

// English whatever the system's language: the texts players meet from a
// table, the rest from the system's English messages where it has them.
std::string ErrorText(const std::error_code& code) {
  if (code.category() != std::system_category()) return code.message();
  const auto value = static_cast<DWORD>(code.value());
  for (const KnownError& known : KnownErrors) {
    if (known.Code == value) return known.Text;
  }
  // English where the system has it, else its own language, else a number.
  std::string text = FromSystem(value, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = FromSystem(value, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
  if (text.empty()) text = "Unknown Windows error";
  return text;
}

bool IsFileInUse(const std::error_code& code) {
  return code.category() == std::system_category() &&
         (code.value() == ERROR_SHARING_VIOLATION || code.value() == ERROR_LOCK_VIOLATION);
}

}  // namespace pet::system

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

// The failures a player meets, in Windows' own (English) words, which the
// system gives only where it has its English messages (Wine words some of
// them otherwise); the rest come from the system.
constexpr KnownError KnownErrors[] = {
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified"},
    {ERROR_ACCESS_DENIED, "Access is denied"},
    {ERROR_WRITE_PROTECT, "The media is write protected"},
    {ERROR_NOT_READY, "The device is not ready"},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process"},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the "
     "file"},
    {ERROR_HANDLE_DISK_FULL, "The disk is full"},
    {ERROR_DISK_FULL, "There is not enough space on the disk"},
    {ERROR_FILE_EXISTS, "The file exists"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long"},
    {ERROR_DIRECTORY, "The directory name is invalid"},
    {ERROR_NETNAME_DELETED, "The specified network name is no longer available"},
};

std::string FromSystem(DWORD code, DWORD language) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::string result = text::ToUtf8(std::wstring_view(text, length));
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
  // A file that is not there reaches the core as the portable condition
  // (file_system.cpp); it is worded as Windows words a missing file.
  if (code == std::make_error_code(std::errc::no_such_file_or_directory)) {
    return KnownErrors[0].Text;
  }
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

std::string ErrorAdvice(std::string_view path) {
  // No Windows file name holds a double quote; a command line leaves one in
  // a path by its rule that a backslash just before a quote keeps the quote.
  if (path.find('"') == std::string_view::npos) return {};
  return "a backslash just before a closing quote keeps the quote in the name "
         "(\"C:\\Petz\\\" arrives as C:\\Petz\"): leave out that backslash";
}

std::string_view ClearReadOnlyAdvice() {
  return "clear Read-only in the file's Properties (right-click it in Explorer)";
}

bool IsFileInUse(const std::error_code& code) {
  return code.category() == std::system_category() &&
         (code.value() == ERROR_SHARING_VIOLATION || code.value() == ERROR_LOCK_VIOLATION);
}

}  // namespace pet::system

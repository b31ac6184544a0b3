/*
 * Lets Windows tests hold a file open under a chosen share mode and read file attributes and
 * window text. Either the destructor or the thread begun by ReleaseAfter closes the held handle.
 * Both use handle_, where INVALID_HANDLE_VALUE means already closed.
 */
#include "tests/windows/windows_support.h"

#include <stdexcept>

#include "text/wide_text.h"

namespace testing_support {

std::wstring Wide(const std::string& utf8) { return text::ToWide(utf8); }

HeldFile::HeldFile(const std::string& path, DWORD share, DWORD access)
    : handle_(
          ::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {
  if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
}

HeldFile::~HeldFile() {
  // Waiting comes first because the thread uses this object and may still close handle_ itself.
  if (thread_ != nullptr) {
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
  }
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

void HeldFile::ReleaseAfter(DWORD delay) {
  delay_ = delay;
  thread_ = ::CreateThread(nullptr, 0, Release, this, 0, nullptr);
}

bool HeldFile::WriteAt(const void* bytes, DWORD size, std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  // The offset is split into 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  return ::WriteFile(handle_, bytes, size, &written, &at) && written == size;
}

DWORD WINAPI HeldFile::Release(void* self) {
  auto* held = static_cast<HeldFile*>(self);
  ::Sleep(held->delay_);
  ::CloseHandle(held->handle_);
  held->handle_ = INVALID_HANDLE_VALUE;
  return 0;
}

DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()); }

std::wstring TextOf(HWND window) {
  // The extra element takes the terminating null; for "abc" the buffer is 4 and the resize trims
  // it to 3.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace testing_support

#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace testing_support {

std::wstring Wide(const std::string& utf8);

// Holds a file open the way another program might, for reading and writing
// unless told otherwise, for as long as it lives: without sharing, sharing
// reading only, or sharing everything.
class HeldFile {
 public:
  HeldFile(const std::string& path, DWORD share, DWORD access = GENERIC_READ | GENERIC_WRITE);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Lets go of the file after delay milliseconds, from another thread.
  void ReleaseAfter(DWORD delay);
  // Writes size bytes at offset through the held file; whether all went.
  bool WriteAt(const void* bytes, DWORD size, std::int64_t offset);

 private:
  static DWORD WINAPI Release(void* self);
  HANDLE handle_;
  HANDLE thread_ = nullptr;
  DWORD delay_ = 0;
};

DWORD AttributesOf(const std::string& path);

// A window's text: its caption, or a control's contents.
std::wstring TextOf(HWND window);

}  // namespace testing_support

#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

std::wstring Wide(const std::string& utf8);

// Holds a file open the way another program might, for as long as it
// lives: without sharing, or sharing reading only.
class HeldFile {
 public:
  HeldFile(const std::string& path, DWORD share);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Lets go of the file after delay milliseconds, from another thread.
  void ReleaseAfter(DWORD delay);

 private:
  static DWORD WINAPI Release(void* self);
  HANDLE handle_;
  HANDLE thread_ = nullptr;
  DWORD delay_ = 0;
};

DWORD AttributesOf(const std::string& path);

}  // namespace testing_support

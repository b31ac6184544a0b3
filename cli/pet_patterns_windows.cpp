#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "cli/pet_patterns.h"
#include "text/wide_text.h"

namespace cli {

namespace {

// * for any run of characters, ? for any one, the rest without regard to
// case. The system's own matching is not enough on its own: it also matches
// the short 8.3 names, so "*.pet" would find "Rex.pets".
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || std::towlower(pattern[p]) == std::towlower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace

std::vector<std::string> PetFilesNamedBy(const std::string& argument) {
  const std::wstring pattern = text::ToWide(argument);
  const std::size_t nameStart = pattern.find_last_of(L"\\/:") + 1;
  const std::wstring_view namePattern = std::wstring_view(pattern).substr(nameStart);
  if (namePattern.find_first_of(L"*?") == std::wstring_view::npos) return {argument};
  // Wildcards in a folder's name are not expanded, as in Windows shells.
  const std::wstring folder = pattern.substr(0, nameStart);

  std::vector<std::string> files;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  constexpr DWORD LeftOut =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    if ((found.dwFileAttributes & LeftOut) == 0 && Matches(namePattern, found.cFileName)) {
      files.push_back(text::ToUtf8(folder + found.cFileName));
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace cli

#include "pet/file_path.h"

#include "pet/system/file_calls.h"

namespace pet {

namespace {

// A loop over the one or two separators: string_view's search would call
// memchr once for each character of a path.
bool IsSeparator(char c) {
  for (const char separator : system::FolderSeparators) {
    if (c == separator) return true;
  }
  return false;
}

std::size_t NameStart(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return start;
}

}  // namespace

std::string FolderOf(std::string_view path) {
  std::size_t end = NameStart(path);
  if (end == 0) return ".";
  // "/pet.pet" lives in "/", "a//pet.pet" in "a".
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  return std::string(path.substr(0, end));
}

std::string_view FileNameOf(std::string_view path) { return path.substr(NameStart(path)); }

std::string ComparablePath(std::string_view path) {
  std::string tidied;
  tidied.reserve(path.size());
  std::size_t start = 0;
  // A leading separator (or "//" of a network path) is kept as it is.
  while (start < path.size() && IsSeparator(path[start])) tidied += path[start++];
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!tidied.empty() && !IsSeparator(tidied.back())) tidied += path[start - 1];
      tidied += part;
    }
    start = end + 1;
  }
  return tidied;
}

}  // namespace pet

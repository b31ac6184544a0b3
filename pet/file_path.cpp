#include "pet/file_path.h"

#include "pet/system/file_system.h"

namespace pet {

namespace {

bool IsSeparator(char c) { return system::FolderSeparators.find(c) != std::string_view::npos; }

std::size_t NameStart(std::string_view path) {
  const std::size_t last = path.find_last_of(system::FolderSeparators);
  return last == std::string_view::npos ? 0 : last + 1;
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

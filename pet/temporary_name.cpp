#include "pet/temporary_name.h"

#include <cstddef>

#include "pet/file_path.h"

namespace pet {

namespace {

constexpr std::string_view Marker = "~pellorin-save";
// A file name has at most 255 bytes (on Windows 255 UTF-16 units, which
// hold at least as many characters).
constexpr std::size_t NameRoom = 255 - 1 - Marker.size();

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cut at a character's start, never inside a UTF-8 sequence.
std::string_view Shortened(std::string_view name) {
  if (name.size() <= NameRoom) return name;
  std::size_t end = NameRoom;
  while (end > 0 && IsContinuationByte(name[end])) --end;
  return name.substr(0, end);
}

}  // namespace

std::string TemporaryNameFor(std::string_view target) {
  const std::string_view name = FileNameOf(target);
  std::string temporary(target.substr(0, target.size() - name.size()));
  temporary += '.';
  temporary += Shortened(name);
  temporary += Marker;
  return temporary;
}

bool IsTemporaryName(std::string_view fileName) {
  return fileName.size() > 1 + Marker.size() && fileName.front() == '.' &&
         fileName.substr(fileName.size() - Marker.size()) == Marker;
}

}  // namespace pet

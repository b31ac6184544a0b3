#include "pet/temporary_name.h"

#include <cstddef>
#include <cstdint>

#include "pet/file_path.h"

namespace pet {

namespace {

constexpr std::string_view Marker = "~pellorin-save";
constexpr std::string_view AsideMarker = "~pellorin-old";
// A file name has at most 255 bytes (on Windows 255 UTF-16 units, which
// hold at least as many characters); the aside name's marker is shorter.
constexpr std::size_t NameRoom = 255 - 1 - Marker.size();
static_assert(AsideMarker.size() <= Marker.size());

// A cut name ends in "~" and 16 hexadecimal digits of its full name's hash.
constexpr std::size_t HashRoom = 1 + 16;

// FNV-1a: the same on every platform and in every run.
std::uint64_t HashOf(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// Cut at a character's start, never inside a UTF-8 sequence.
std::string Shortened(std::string_view name) {
  if (name.size() <= NameRoom) return std::string(name);
  std::size_t end = NameRoom - HashRoom;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  std::string shortened(name.substr(0, end));
  shortened += '~';
  constexpr char Digits[] = "0123456789abcdef";
  const std::uint64_t hash = HashOf(name);
  for (int shift = 60; shift >= 0; shift -= 4) shortened += Digits[(hash >> shift) & 0xF];
  return shortened;
}

// ".NAME" and marker, in target's folder.
std::string HiddenNameFor(std::string_view target, std::string_view marker) {
  const std::string_view name = FileNameOf(target);
  std::string hidden(target.substr(0, target.size() - name.size()));
  hidden += '.';
  hidden += Shortened(name);
  hidden += marker;
  return hidden;
}

}  // namespace

std::string TemporaryNameFor(std::string_view target) { return HiddenNameFor(target, Marker); }

std::string AsideNameFor(std::string_view target) { return HiddenNameFor(target, AsideMarker); }

bool IsTemporaryName(std::string_view fileName) {
  return fileName.size() > 1 + Marker.size() && fileName.front() == '.' &&
         fileName.substr(fileName.size() - Marker.size()) == Marker;
}

}  // namespace pet

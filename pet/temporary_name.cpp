#include "pet/temporary_name.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace pet {

namespace {

constexpr std::string_view Marker = ".saving-";
constexpr std::size_t UniqueLength = 6;  // the XXXXXX that mkostemp fills in
// A file name has at most 255 bytes; a long pet name is cut so that its
// temporary still fits.
constexpr std::size_t NameRoom = 255 - 1 - Marker.size() - UniqueLength;

std::string Stem(const std::string& petName) {
  return "." + petName.substr(0, NameRoom) + std::string(Marker);
}

}  // namespace

std::string TemporaryPrefix(const std::string& target) {
  const std::filesystem::path path(target);
  return (path.parent_path() / Stem(path.filename().string())).string();
}

bool IsTemporaryNameOf(const std::string& fileName, const std::string& petName) {
  const std::string stem = Stem(petName);
  return fileName.size() == stem.size() + UniqueLength &&
         fileName.compare(0, stem.size(), stem) == 0;
}

bool IsTemporaryName(const std::string& fileName) {
  if (fileName.size() < 1 + Marker.size() + UniqueLength || fileName.front() != '.') return false;
  return fileName.compare(fileName.size() - UniqueLength - Marker.size(), Marker.size(), Marker) ==
         0;
}

}  // namespace pet

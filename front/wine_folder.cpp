/*
 * Finds the local folder that a Windows path such as C:\Petz names inside a Wine prefix. The
 * environment's variables choose the prefix; WineFolder then turns the drive letter into a local
 * root and goes down one name at a time, matching names on disk in any case. Filesystem queries
 * take an error_code, so a folder that cannot be read counts as not found instead of throwing.
 */
#include "front/wine_folder.h"

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace front {

namespace fs = std::filesystem;

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Without the casts a byte above 127 could reach tolower as a negative value, which is
    // undefined.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The entry of folder called name, in any case; an exact match wins.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view name) {
  fs::path exact = folder / fs::path(std::string(name));
  std::error_code error;
  if (fs::exists(exact, error)) return exact;
  // A folder that cannot be opened sets error at once, which ends the loop before entry is used.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (SameName(entry->path().filename().string(), name)) return entry->path();
  }
  return std::nullopt;
}

std::vector<std::string_view> SplitFolders(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    std::size_t end = path.find_first_of("\\/");
    std::string_view name = path.substr(0, end);
    if (!name.empty() && name != ".") names.push_back(name);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return names;
}

// The local folder of a drive: dosdevices/x: is what Wine itself follows;
// drive_c is there even when the links are not.
std::optional<fs::path> DriveRoot(const fs::path& prefix, char letter) {
  const std::string device{static_cast<char>(std::tolower(static_cast<unsigned char>(letter))),
                           ':'};
  if (IsFolder(prefix / "dosdevices")) {
    // A missing or dangling link does not end the search for c:, which drive_c can still answer.
    if (auto root = FindEntry(prefix / "dosdevices", device); root && IsFolder(*root)) return root;
  }
  if (device == "c:" && IsFolder(prefix / "drive_c")) return prefix / "drive_c";
  return std::nullopt;
}

}  // namespace

WineSetting WineSettingFromEnvironment() {
  WineSetting setting;
  // A variable set to nothing counts as unset, so an empty WINEPREFIX still lets WinePrefix fall
  // back to HOME.
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) setting.Prefix = prefix;
  if (const char* home = std::getenv("HOME"); home && *home) setting.Home = home;
  return setting;
}

fs::path WinePrefix(const WineSetting& setting) {
  if (setting.Prefix) return *setting.Prefix;
  if (setting.Home) return fs::path(*setting.Home) / ".wine";
  return {};
}

std::optional<fs::path> WineFolder(std::string_view windowsFolder, const WineSetting& setting) {
  if (windowsFolder.size() < 2 || windowsFolder[1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(windowsFolder[0]))) {
    return std::nullopt;
  }
  const fs::path prefix = WinePrefix(setting);
  if (prefix.empty()) return std::nullopt;
  std::optional<fs::path> folder = DriveRoot(prefix, windowsFolder[0]);
  if (!folder) return std::nullopt;
  // A bare "C:" leaves no names here and yields the drive's root.
  for (std::string_view name : SplitFolders(windowsFolder.substr(2))) {
    folder = FindEntry(*folder, name);
    if (!folder) return std::nullopt;
  }
  if (!IsFolder(*folder)) return std::nullopt;
  return folder;
}

}  // namespace front

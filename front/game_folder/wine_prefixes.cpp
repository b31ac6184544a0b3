#include "front/game_folder/wine_prefixes.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace front::game_folder {

namespace fs = std::filesystem;

namespace {

// A folder under the home folder in which a launcher keeps one prefix per
// game or bottle: each NAME in it, or NAME/Inside, is a prefix.
struct LauncherFolder {
  std::string_view Folder;
  std::string_view Inside;
};

constexpr LauncherFolder LauncherFolders[] = {
    {".local/share/wineprefixes", ""},                             // winetricks
    {".PlayOnLinux/wineprefix", ""},                               // PlayOnLinux
    {"Games", ""},                                                 // Lutris, also its Flatpak
    {".local/share/bottles/bottles", ""},                          // Bottles
    {".var/app/com.usebottles.bottles/data/bottles/bottles", ""},  // Bottles' Flatpak
    {".local/share/Steam/steamapps/compatdata", "pfx"},            // Steam's Proton
    {".steam/steam/steamapps/compatdata", "pfx"},                  // often a link to the one above
    // Steam's Flatpak keeps its own home folder.
    {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata", "pfx"},
    // Heroic, also its Flatpak: "default" is the shared prefix and holds one
    // prefix per game; with Proton the prefix is the pfx folder inside.
    {"Games/Heroic/Prefixes", ""},
    {"Games/Heroic/Prefixes", "pfx"},
    {"Games/Heroic/Prefixes/default", ""},
    {"Games/Heroic/Prefixes/default", "pfx"},
};

// The entries of folder, sorted; none when it cannot be read.
std::vector<fs::path> SortedEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    entries.push_back(entry->path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

WineSetting WineSettingFromEnvironment() {
  WineSetting setting;
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) setting.Prefix = prefix;
  if (const char* home = std::getenv("HOME"); home && *home) setting.Home = home;
  return setting;
}

fs::path DefaultWinePrefix(const WineSetting& setting) {
  if (setting.Prefix) return *setting.Prefix;
  if (setting.Home) return fs::path(*setting.Home) / ".wine";
  return {};
}

std::vector<fs::path> WinePrefixes(const WineSetting& setting) {
  if (setting.Prefix) return {fs::path(*setting.Prefix)};
  if (!setting.Home) return {};
  const fs::path home(*setting.Home);
  std::vector<fs::path> prefixes{home / ".wine"};
  // Each place once, though a link may lead to its folder from another.
  std::vector<fs::path> seen;
  for (const LauncherFolder& launcher : LauncherFolders) {
    std::error_code error;
    fs::path place = fs::canonical(home / launcher.Folder, error) / launcher.Inside;
    if (error || std::find(seen.begin(), seen.end(), place) != seen.end()) continue;
    seen.push_back(std::move(place));
    for (const fs::path& name : SortedEntries(home / launcher.Folder)) {
      prefixes.push_back(launcher.Inside.empty() ? name : name / launcher.Inside);
    }
  }
  return prefixes;
}

}  // namespace front::game_folder

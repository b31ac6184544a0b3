#include "front/game_folder/game_folder.h"
#include "front/game_folder/wine_folder.h"

namespace front::game_folder {

std::optional<std::string> GameFolder(std::string_view windowsFolder) {
  const auto found = FindWineFolder(windowsFolder, WineSettingFromEnvironment());
  if (!found) return std::nullopt;
  return found->Folder.string();
}

std::string LocalGamePath(const std::string& path, std::string_view gameFolder) {
  if (!IsWindowsPath(path)) return path;
  const GamePlace game = FindGamePlace(gameFolder, WineSettingFromEnvironment());
  const std::optional<std::filesystem::path> local = LocalPathInWine(path, game.Prefix);
  return local ? local->string() : path;
}

std::string GameFolderSearched() {
  const WineSetting setting = WineSettingFromEnvironment();
  if (setting.Prefix) return "in the Wine prefix " + *setting.Prefix + " (WINEPREFIX)";
  if (setting.Home) {
    return "in ~/.wine or in the Wine prefixes that launchers keep under " + *setting.Home;
  }
  return "in any Wine prefix: neither WINEPREFIX nor HOME is set";
}

}  // namespace front::game_folder

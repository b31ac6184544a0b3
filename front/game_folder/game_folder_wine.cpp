#include "front/game_folder/game_folder.h"
#include "front/game_folder/wine_folder.h"

namespace front {

std::optional<std::string> GameFolder(std::string_view windowsFolder) {
  const auto found = FindWineFolder(windowsFolder, WineSettingFromEnvironment());
  if (!found) return std::nullopt;
  return found->Folder.string();
}

std::string GameFolderSearched() {
  const WineSetting setting = WineSettingFromEnvironment();
  if (setting.Prefix) return "in the Wine prefix " + *setting.Prefix + " (WINEPREFIX)";
  if (setting.Home) {
    return "in ~/.wine or in the Wine prefixes that launchers keep under " + *setting.Home;
  }
  return "in any Wine prefix: neither WINEPREFIX nor HOME is set";
}

}  // namespace front

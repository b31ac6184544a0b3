#include "front/game_folder/game_folder.h"
#include "front/game_folder/wine_folder.h"

namespace front {

std::optional<std::string> GameFolder(std::string_view windowsFolder) {
  const auto found = FindWineFolder(windowsFolder, WineSettingFromEnvironment());
  if (!found) return std::nullopt;
  return found->Folder.string();
}

}  // namespace front

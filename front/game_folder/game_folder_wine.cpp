/*
 * Leads the game's Windows paths to local ones through Wine prefixes, reading the Wine setting
 * from the environment anew on each call. LocalGamePath refuses a Windows path when NoWinePrefix
 * gives a reason; otherwise it resolves the path in the prefix that FindGamePlace returns for the
 * game's folder.
 */
#include <filesystem>
#include <system_error>

#include "front/game_folder/game_folder.h"
#include "front/game_folder/wine_folder.h"
#include "pet/pet_error.h"

namespace front::game_folder {

namespace {

// Why a Windows path cannot lead anywhere when no prefix that Wine or its
// launchers keep is there at all, naming where Pellorin looked; nothing when
// one is there.
std::optional<std::string> NoWinePrefix(const WineSetting& setting) {
  // One existing directory is enough. A prefix that cannot be examined counts as absent rather
  // than throwing.
  for (const std::filesystem::path& prefix : WinePrefixes(setting)) {
    std::error_code error;
    if (std::filesystem::is_directory(prefix, error)) return std::nullopt;
  }
  if (setting.Prefix) {
    return "no Wine prefix was found: WINEPREFIX names " + *setting.Prefix + ", which is not there";
  }
  if (setting.Home) {
    return "no Wine prefix was found: Pellorin looked for ~/.wine and for the Wine prefixes "
           "that launchers keep under " +
           *setting.Home;
  }
  return std::string("no Wine prefix was found: neither WINEPREFIX nor HOME is set");
}

}  // namespace

std::optional<std::string> GameFolder(std::string_view windowsFolder) {
  const auto found = FindWineFolder(windowsFolder, WineSettingFromEnvironment());
  if (!found) return std::nullopt;
  return found->Folder.string();
}

std::string LocalGamePath(const std::string& path, std::string_view gameFolder) {
  if (!IsWindowsPath(path)) return path;
  const WineSetting setting = WineSettingFromEnvironment();
  // Checked before the lookups, so that the message names the missing prefix as the cause.
  if (std::optional<std::string> noPrefix = NoWinePrefix(setting)) {
    throw pet::Refusal(std::errc::no_such_file_or_directory, path, *noPrefix);
  }
  const GamePlace game = FindGamePlace(gameFolder, setting);
  const std::optional<std::filesystem::path> local = LocalPathInWine(path, game.Prefix);
  // When the lookup gives no local path, the path goes back as it was given.
  return local ? local->string() : path;
}

std::string GameFolderSearched() {
  const WineSetting setting = WineSettingFromEnvironment();
  // Same order as in NoWinePrefix: a set WINEPREFIX is named alone, even when HOME is set too.
  if (setting.Prefix) return "in the Wine prefix " + *setting.Prefix + " (WINEPREFIX)";
  if (setting.Home) {
    return "in ~/.wine or in the Wine prefixes that launchers keep under " + *setting.Home;
  }
  return "in any Wine prefix: neither WINEPREFIX nor HOME is set";
}

}  // namespace front::game_folder

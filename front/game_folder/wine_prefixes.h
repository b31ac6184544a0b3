#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace front::game_folder {

// What tells where Wine keeps its prefixes.
struct WineSetting {
  std::optional<std::string> Prefix;  // WINEPREFIX, when set and not empty
  std::optional<std::string> Home;    // HOME, when set and not empty
};

// The setting of this process's environment.
WineSetting WineSettingFromEnvironment();

// The prefix Wine itself uses: WINEPREFIX, else ~/.wine; empty when neither
// is known.
std::filesystem::path DefaultWinePrefix(const WineSetting& setting);

// The prefixes a player's game may live in, in this order: WINEPREFIX alone
// when it is set; else ~/.wine and each prefix that the usual launchers keep
// under the home folder (winetricks, PlayOnLinux, Lutris, Bottles and its
// Flatpak, Steam's Proton and Steam's Flatpak, Heroic), found one folder
// level deep and sorted by name.
// Only the launchers' folders are listed: whether each prefix is really
// there is left to the caller, and a folder that cannot be read is skipped.
std::vector<std::filesystem::path> WinePrefixes(const WineSetting& setting);

}  // namespace front::game_folder

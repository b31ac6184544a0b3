#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace front {

// Where the game keeps its files when it runs under Wine.
struct WineSetting {
  std::optional<std::string> Prefix;  // WINEPREFIX, when set and not empty
  std::optional<std::string> Home;    // HOME
};

// The setting of this process's environment.
WineSetting WineSettingFromEnvironment();

// The Wine prefix in use: WINEPREFIX, else ~/.wine; empty when neither is known.
std::filesystem::path WinePrefix(const WineSetting& setting);

// The local folder behind a Windows folder such as "C:\Petz\Petz5\Adopted
// Petz": the drive through the prefix's dosdevices link (or drive_c for C:),
// then each name matched without regard to case, as Windows does. Nothing
// when the folder is not there.
std::optional<std::filesystem::path> WineFolder(std::string_view windowsFolder,
                                                const WineSetting& setting);

}  // namespace front

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "front/game_folder/wine_prefixes.h"

namespace front::game_folder {

// True for a path with a drive letter, such as "C:\Petz\Rex.pet" or "d:".
bool IsWindowsPath(std::string_view path);

// The local path of a Windows path as a program in the Wine prefix sees it:
// the drive through the prefix (drive_c for C:, else the dosdevices link),
// then each name matched without regard to case, as Windows does. Names past
// the last one found are kept as written, so a missing file keeps its name.
// Nothing when the path has no drive letter or the prefix has no such drive.
std::optional<std::filesystem::path> WinePath(std::string_view windowsPath,
                                              const std::filesystem::path& prefix);

// Why a Windows path cannot lead anywhere in the prefix, for a player to
// read: "drive D: is not set up in the Wine prefix PREFIX", or, for a drive
// whose link leads to a missing folder, "drive D: of the Wine prefix PREFIX
// leads to FOLDER, which is not there". Nothing when the drive is there, when
// the path has no drive letter, or when the prefix itself is not there (no
// Wine to speak of).
std::optional<std::string> MissingDrive(std::string_view windowsPath,
                                        const std::filesystem::path& prefix);

// The local path of a Windows path a player gives, in the prefix: WinePath's
// answer; nothing when the path has no drive letter or there is no prefix
// there to lead into. Throws pet::PetFileError naming the path, with
// MissingDrive's reason, when the prefix lacks its drive.
std::optional<std::filesystem::path> LocalPathInWine(std::string_view windowsPath,
                                                     const std::filesystem::path& prefix);

// The local folder behind a Windows folder in one prefix; nothing when that
// folder is not there.
std::optional<std::filesystem::path> WineFolder(std::string_view windowsFolder,
                                                const std::filesystem::path& prefix);

// A Windows folder found in one of the player's prefixes.
struct FoundWineFolder {
  std::filesystem::path Prefix;
  std::filesystem::path Folder;
};

// The Windows folder in the prefixes of WinePrefixes: where several hold it,
// the one that changed last (the folder itself or a file in it), as that is
// where the game saved last. Prefixes that cannot be read are passed over.
std::optional<FoundWineFolder> FindWineFolder(std::string_view windowsFolder,
                                              const WineSetting& setting);

// Where the game is: its folder, as FindWineFolder finds it, and the prefix
// in which the player's Windows paths lead, that folder's own, else Wine's
// default (DefaultWinePrefix).
struct GamePlace {
  std::optional<std::filesystem::path> Folder;
  std::filesystem::path Prefix;
};
GamePlace FindGamePlace(std::string_view windowsFolder, const WineSetting& setting);

}  // namespace front::game_folder

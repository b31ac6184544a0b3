#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace front::game_folder {

// The local folder behind a folder of the game, such as "C:\Petz\Petz5\Adopted
// Petz", when it is there: on Windows the folder itself, elsewhere the one
// found in the player's Wine prefixes. Nothing when it is missing.
std::optional<std::string> GameFolder(std::string_view windowsFolder);

// The local path of a path a player gives for a file of the game, read as
// the window's file dialog reads a typed one: on Windows the path itself;
// elsewhere a Windows path such as C:\Petz\Petz5\Adopted Petz\Rex.pet
// leads through the drives of the Wine prefix that holds gameFolder (else
// Wine's default prefix), each name matched without regard to case, and any
// other path is kept as given. Throws pet::PetFileError naming the path when
// there is no Wine prefix at all (saying where it looked), when the prefix
// lacks its drive, or when its drive leads to a missing folder.
std::string LocalGamePath(const std::string& path, std::string_view gameFolder);

// Where GameFolder looks, for saying so when it finds nothing: "in its
// usual place" on Windows, the Wine prefix or the home folder elsewhere.
std::string GameFolderSearched();

}  // namespace front::game_folder

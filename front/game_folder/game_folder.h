#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace front {

// The local folder behind a folder of the game, such as "C:\Petz\Petz5\Adopted
// Petz", when it is there: on Windows the folder itself, elsewhere the one
// found in the player's Wine prefixes. Nothing when it is missing.
std::optional<std::string> GameFolder(std::string_view windowsFolder);

// Where GameFolder looks, for saying so when it finds nothing: "in its
// usual place" on Windows, the Wine prefix or the home folder elsewhere.
std::string GameFolderSearched();

}  // namespace front

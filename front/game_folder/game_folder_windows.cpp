/*
 * Uses the game's Windows paths directly as local ones, checking only that a folder is there.
 */
#include <filesystem>

#include "front/game_folder/game_folder.h"

namespace front::game_folder {

std::optional<std::string> GameFolder(std::string_view windowsFolder) {
  std::error_code error;
  // With the error_code overload, a folder that cannot be examined counts as missing instead of
  // throwing.
  if (!std::filesystem::is_directory(std::filesystem::path(windowsFolder), error)) {
    return std::nullopt;
  }
  return std::string(windowsFolder);
}

std::string LocalGamePath(const std::string& path, std::string_view) { return path; }

std::string GameFolderSearched() { return "in its usual place on this computer"; }

}  // namespace front::game_folder

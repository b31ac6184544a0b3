#pragma once

#include <sys/stat.h>

#include <string>

namespace pet {

// Remembers which file the last load read, and its identity (device, inode,
// size, modification time), so that a save over it can tell whether
// something else, such as the game, wrote the file in the meantime.
void RememberLoadedFile(const std::string& path, const struct stat& status);
void ForgetLoadedFile();

// Throws PetFileError when path is the file last loaded and the file now at
// target (path with its links followed) is no longer the one that was read.
void CheckUnchangedSinceLoad(const std::string& path, const std::string& target);

}  // namespace pet

#pragma once

#include <string>

#include "pet/system/file_system.h"

namespace pet {

// Remembers which file the last load read, where its links lead and its
// status (identity, size, modification time, permissions), so that a save
// over it needs no second look and can tell whether something else, such as
// the game, wrote the file in the meantime.
void RememberLoadedFile(const std::string& path, const std::string& target,
                        const system::FileStatus& status);
void ForgetLoadedFile();

// What a save of path needs to know of the file it replaces.
struct SaveTarget {
  std::string Target;  // path with its links followed
  system::Permissions Kept;
  bool Loaded = false;  // path is the file last loaded: check it for changes
};

// From the last load when path is the file it read; else examined afresh,
// with the refusals of a load for writing. Throws PetFileError.
SaveTarget TargetOfSave(const std::string& path);

// Throws PetFileError when the file now at target is no longer the one the
// last load read: replaced, rewritten, removed or marked read-only since.
void CheckUnchangedSinceLoad(const std::string& path, const std::string& target);

}  // namespace pet

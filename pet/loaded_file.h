#pragma once

#include <string>

#include "pet/system/file_calls.h"

namespace pet {

// Remembers which file the last load read, where its links lead, its status
// (identity, size, permissions) and the bytes it held (PetImage as it was
// then), so that a save over it needs no second look and can tell whether
// something else, such as the game, wrote the file in the meantime. A save
// remembers the file it wrote in the same way.
// kept is the loaded file, left open for the save (see
// system::KeepsLoadedFileOpen), or NoFile; it is closed when another file is
// remembered or the last load is forgotten.
void RememberLoadedFile(const std::string& path, const std::string& target,
                        const system::FileStatus& status, system::NativeFile kept = system::NoFile);
void ForgetLoadedFile();

// What a save of path needs to know of the file it replaces.
struct SaveTarget {
  std::string Target;  // path with its links followed
  system::Permissions Kept;
  bool Loaded = false;  // path is the file last loaded: check it for changes
  system::NativeFile LoadedFile = system::NoFile;  // as the load kept it open
};

// From the last load when path is the file it read; else examined afresh,
// with the refusals of a load for writing. Throws PetFileError.
SaveTarget TargetOfSave(const std::string& path);

// What the change check found at target.
enum class PetOnDisk {
  AsLoaded,      // the very file loaded, holding exactly the bytes loaded
  AlreadySaved,  // holds exactly the bytes PetImage holds now: saved already
};

// Reads the file now at target and compares it, byte for byte, with what
// the last load read; file times play no part. Throws PetFileError when it
// is no longer the file loaded with the bytes loaded (replaced, rewritten,
// removed or marked read-only since), unless it already holds exactly the
// bytes of PetImage (another rescue of the same pet saved them). now is the
// file's status.
PetOnDisk CheckUnchangedSinceLoad(const std::string& path, const std::string& target,
                                  system::FileStatus& now);

}  // namespace pet

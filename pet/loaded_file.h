#pragma once

#include <string>

#include "pet/system/file_calls.h"

namespace pet {

// Remembers which file the last load read, where its links lead, its status
// (identity, size, permissions) and the bytes it held, so that a save over
// it needs no second look and can tell whether something else, such as the
// game, wrote the file in the meantime. Of the bytes, only those a rescue
// changes (pet/rescued_bytes.h) are kept as they were: PetImage holds the
// rest. A save remembers the file it wrote in the same way.
// heldOpen is the loaded file, left open for the save (see
// system::KeepsLoadedFileOpen), or NoFile, and guarded against writers when
// guarded is set; it is closed when another file is remembered, the last
// load is forgotten or ReleaseLoadedFile is called.
void RememberLoadedFile(const std::string& path, const std::string& target,
                        const system::FileStatus& status,
                        system::NativeFile heldOpen = system::NoFile, bool guarded = false);
void ForgetLoadedFile();

// Closes the file the last load kept open, so that a program waiting to
// write it goes on: when the rescue has ended, or just before a rename that
// the system does not allow over an open file. What the load read stays
// known: a later save of it reads the pet file again to check it.
void ReleaseLoadedFile();

// Whether another program opened the file the last load guarded for
// writing since (see system::GuardAgainstWriters). False without a guard.
bool OpenedForWritingSinceLoad();

// Whether the last load's guard is still on the pet file (until the file
// is released).
bool LoadIsGuarded();

// Whether the file whose status is given (the pet file now, or what an
// exchange handed back) is still the file last loaded: the same file, at
// the size read, not marked read-only since, and, where the load guarded
// it, opened for writing by nobody since, so that its bytes are those read.
bool IsLoadedFile(const system::FileStatus& status);

// What a save of path needs to know of the file it replaces.
struct SaveTarget {
  std::string Target;  // path with its links followed
  system::Permissions Rights;
  system::FileIdentity Identity;  // the file at Target when loaded or examined
  std::uint32_t Links = 1;        // its names (hard links)
  bool Loaded = false;            // path is the file last loaded: check it for changes
  bool Guarded = false;           // and the load guarded it against writers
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

// Whether the file now at target is still the file loaded with the bytes
// loaded; file times play no part. Where the load's guard still holds,
// IsLoadedFile is enough, as nobody can have written it; else the file is
// read and compared, byte for byte, with what the last load read (PetImage
// but at the bytes a rescue changes, which are compared with those kept).
// Throws PetFileError when another program opened it for writing since (the
// guard broke), or when it is no longer the file loaded with the bytes
// loaded (replaced, rewritten, removed or marked read-only since), unless
// it already holds exactly the bytes of PetImage (another rescue of the same
// pet saved them). now is the file's status.
PetOnDisk CheckUnchangedSinceLoad(const std::string& path, const std::string& target,
                                  system::FileStatus& now);

}  // namespace pet

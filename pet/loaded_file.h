#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pet/rescued_bytes.h"
#include "pet/system/file_calls.h"

namespace pet {

class FolderFlushBatch;

// What a load read of the pet file, and a save needs of it: which file it
// was, where its links led, its status (identity, size, rights) and the
// bytes it held, so that a save over it needs no second look and can tell
// whether something else, such as the game, wrote the file in the
// meantime. Of the bytes, only those a rescue changes (pet/rescued_bytes.h)
// are kept as they were: PetImage holds the rest. A save remembers the file
// it wrote in the same way, for a further save of the same pet.
struct LoadedPet {
  // The batch of rescues the load was made for, which its save's checks
  // and folder flush go through (pet/folder_flush.h); null without one.
  FolderFlushBatch* Batch = nullptr;
  bool Known = false;
  std::string Key;     // the path as the load was given it, comparable
  std::string Target;  // empty when the load did not resolve a link
  system::FileStatus Status;
  // The file loaded, left open for the save (see
  // system::KeepsLoadedFileOpen), and whether it is guarded against
  // writers.
  system::NativeFile File = system::NoFile;
  bool Guarded = false;
  std::int32_t Size = 0;
  std::array<std::uint8_t, RescuedBytes.size()> Rescued{};
};

// The last load's, process-wide like PetImage, which LoadPet fills and
// returns and the one-argument SavePet(path) saves against.
LoadedPet& LastLoadedPet();

// Makes loaded the file at path (target, with the status given) and the
// bytes PetImage holds now. heldOpen is the loaded file, left open for the
// save, or NoFile, and guarded against writers when guarded is set; it is
// closed when another file is remembered, the load is forgotten or
// ReleaseLoadedFile is called.
void RememberLoadedFile(LoadedPet& loaded, const std::string& path, const std::string& target,
                        const system::FileStatus& status,
                        system::NativeFile heldOpen = system::NoFile, bool guarded = false);
void ForgetLoadedFile(LoadedPet& loaded);

// Closes the file the load kept open, so that a program waiting to write it
// goes on: when the rescue has ended, or just before a rename that the
// system does not allow over an open file. What the load read stays known:
// a later save of it reads the pet file again to check it.
void ReleaseLoadedFile(LoadedPet& loaded);

// Whether another program opened the file the load guarded for writing
// since (see system::GuardAgainstWriters). False without a guard.
bool OpenedForWritingSinceLoad(const LoadedPet& loaded);

// Whether the file whose status is given (the pet file now, or what an
// exchange handed back) is still the file loaded: the same file, at the
// size read, not marked read-only since, and, where the load guarded it,
// opened for writing by nobody since, so that its bytes are those read.
bool IsLoadedFile(const LoadedPet& loaded, const system::FileStatus& status);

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

// From loaded when path is the file it read; else examined afresh, with
// the refusals of a load for writing. Throws PetFileError.
SaveTarget TargetOfSave(const LoadedPet& loaded, const std::string& path);

// What the change check found at target.
enum class PetOnDisk {
  AsLoaded,      // the very file loaded, holding exactly the bytes loaded
  AlreadySaved,  // holds exactly the bytes PetImage holds now: saved already
};

// Whether the file now at target is still the file loaded with the bytes
// loaded; file times play no part. Where the load's guard still holds,
// IsLoadedFile is enough, as nobody can have written it; else the file is
// read and compared, byte for byte, with what the load read (PetImage
// but at the bytes a rescue changes, which are compared with those kept).
// Throws PetFileError when another program opened it for writing since (the
// guard broke), or when it is no longer the file loaded with the bytes
// loaded (replaced, rewritten, removed or marked read-only since), unless
// it already holds exactly the bytes of PetImage (another rescue of the same
// pet saved them). now is the file's status.
PetOnDisk CheckUnchangedSinceLoad(const LoadedPet& loaded, const std::string& path,
                                  const std::string& target, system::FileStatus& now);

}  // namespace pet

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pet/loaded_pet.h"
#include "pet/rescued_bytes.h"
#include "pet/system/file_calls.h"

namespace pet {

class FolderFlushBatch;

// A pet file's path, resolved once by its load: the save carries it and
// asks the system nothing more about where the pet is.
struct PetPath {
  std::string Given;   // as the user named it: every message names this
  std::string File;    // the file it leads to, its links followed
  std::string Folder;  // File's folder, where the temporary is made
};

PetPath PetPathTo(const std::string& given, const std::string& file);

// What a load learnt of the pet file and its save needs: which file, its
// status, and the bytes a rescue changes as they were (PetImage holds the
// rest), so that the save can tell whether another program wrote the file
// since; after a save, the file it wrote. One record, process-wide like
// PetImage: each load replaces it and takes a new Number, which its
// LoadedPet carries.
struct LoadRecord {
  std::uint64_t Number = 0;           // 0: nothing loaded
  FolderFlushBatch* Batch = nullptr;  // the load's batch, or null
  PetPath Path;
  system::FileStatus Status;
  // The file left open for the save, and whether it is guarded against
  // writers.
  system::NativeFile File = system::NoFile;
  bool Guarded = false;
  std::int32_t Size = 0;
  std::array<std::uint8_t, RescuedBytes.size()> Rescued{};

  LoadedPet Handle() const { return {Number, Path.Given}; }
  static std::uint64_t NumberOf(const LoadedPet& loaded) { return loaded.load_; }
};

LoadRecord& LastLoad();

// The record of loaded's load; throws PetFileError naming the pet when a
// later load replaced it.
LoadRecord& RecordOf(const LoadedPet& loaded);

// Makes the record a new load (a new Number) of the file at path and of
// PetImage's bytes; heldOpen (or NoFile), guarded when guarded is set, is
// closed with the record's next change.
void RememberLoadedFile(LoadRecord& loaded, const PetPath& path, const system::FileStatus& status,
                        system::NativeFile heldOpen = system::NoFile, bool guarded = false);
// After a save: the file written (with the pet's rights) and PetImage's
// bytes, the same Number.
void RememberSavedFile(LoadRecord& loaded, system::FileStatus status);

// Closes the file the load kept open, so that a program waiting to write
// it goes on.
void ReleaseLoadedFile(LoadRecord& loaded);

// Whether the load's guard broke since (false without one).
bool OpenedForWritingSinceLoad(const LoadRecord& loaded);

// Whether status (the pet file now, or what an exchange handed back) is
// the file loaded: same file, size, not marked read-only, and, where
// guarded, opened for writing by nobody since.
bool IsLoadedFile(const LoadRecord& loaded, const system::FileStatus& status);

// What the change check found at the pet file.
enum class PetOnDisk {
  AsLoaded,      // the very file loaded, holding exactly the bytes loaded
  AlreadySaved,  // holds exactly the bytes PetImage holds now: saved already
};

// The change check ("The game's save wins"): with the guard holding,
// IsLoadedFile; else the file is compared byte for byte with what the load
// read. Throws PetFileError when it was opened for writing or changed
// (replaced, rewritten, removed, marked read-only) since, unless it holds
// PetImage's bytes already. now: its status.
PetOnDisk CheckUnchangedSinceLoad(const LoadRecord& loaded, system::FileStatus& now);

// Whether file holds exactly PetImage's bytes, read back from its start;
// what cannot be read counts as not.
bool HoldsPetImage(const LoadRecord& loaded, system::NativeFile file);

}  // namespace pet

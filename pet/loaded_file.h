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

// The path resolved: given with its links followed (ResolveLink) when
// isLink, and the folder of that. Throws PetFileError.
PetPath ResolvePetPath(const std::string& given, bool isLink);
// given where the file it leads to is known already.
PetPath PetPathTo(const std::string& given, const std::string& file);

// What a load learnt of the pet file, and a save needs of it: which file
// it was, its status (identity, size, rights) and the bytes it held, so
// that a save over it needs no second look and can tell whether something
// else, such as the game, wrote the file in the meantime. Of the bytes,
// only those a rescue changes (pet/rescued_bytes.h) are kept as they were:
// PetImage holds the rest. A save remembers the file it wrote in the same
// way, for a further save of the same pet. One record, process-wide like
// PetImage: each load replaces it and takes a new Number, which the
// LoadedPet it returns carries.
struct LoadRecord {
  std::uint64_t Number = 0;  // 0: nothing loaded
  // The batch of rescues the load was made for, which its save's checks
  // and folder flush go through (pet/folder_flush.h); null without one.
  FolderFlushBatch* Batch = nullptr;
  PetPath Path;
  system::FileStatus Status;
  // The file loaded, left open for the save (see
  // system::KeepsLoadedFileOpen), and whether it is guarded against
  // writers.
  system::NativeFile File = system::NoFile;
  bool Guarded = false;
  std::int32_t Size = 0;
  std::array<std::uint8_t, RescuedBytes.size()> Rescued{};

  LoadedPet Handle() const { return {Number, Path.Given}; }
  static std::uint64_t NumberOf(const LoadedPet& loaded) { return loaded.load_; }
};

// The one record.
LoadRecord& LastLoad();

// The record of the load that loaded names. Throws PetFileError, naming the
// pet, when another load has replaced it since: its record no longer
// describes that pet, and PetImage holds another one.
LoadRecord& RecordOf(const LoadedPet& loaded);

// Makes the record the file at path (with the status given) and the bytes
// PetImage holds now, as a new load (a new Number). heldOpen is the loaded
// file, left open for the save, or NoFile, and guarded against writers
// when guarded is set; it is closed when another file is remembered, the
// load is forgotten or ReleaseLoadedFile is called.
void RememberLoadedFile(LoadRecord& loaded, const PetPath& path, const system::FileStatus& status,
                        system::NativeFile heldOpen = system::NoFile, bool guarded = false);
// After a save: the file written and PetImage's bytes, under the same
// Number, so that a further save of the same pet goes on from there.
void RememberSavedFile(LoadRecord& loaded, const system::FileStatus& status);
void ForgetLoadedFile(LoadRecord& loaded);

// Closes the file the load kept open, so that a program waiting to write it
// goes on: when the rescue has ended, or just before a rename that the
// system does not allow over an open file. What the load read stays known:
// a later save of it reads the pet file again to check it.
void ReleaseLoadedFile(LoadRecord& loaded);

// Whether another program opened the file the load guarded for writing
// since (see system::GuardAgainstWriters). False without a guard.
bool OpenedForWritingSinceLoad(const LoadRecord& loaded);

// Whether the file whose status is given (the pet file now, or what an
// exchange handed back) is still the file loaded: the same file, at the
// size read, not marked read-only since, and, where the load guarded it,
// opened for writing by nobody since, so that its bytes are those read.
bool IsLoadedFile(const LoadRecord& loaded, const system::FileStatus& status);

// What the change check found at the pet file.
enum class PetOnDisk {
  AsLoaded,      // the very file loaded, holding exactly the bytes loaded
  AlreadySaved,  // holds exactly the bytes PetImage holds now: saved already
};

// Whether the file now at loaded.Path.File is still the file loaded with
// the bytes loaded; file times play no part. Where the load's guard still
// holds, IsLoadedFile is enough, as nobody can have written it; else the
// file is read and compared, byte for byte, with what the load read
// (PetImage but at the bytes a rescue changes, which are compared with
// those kept). Throws PetFileError when another program opened it for
// writing since (the guard broke), or when it is no longer the file loaded
// with the bytes loaded (replaced, rewritten, removed or marked read-only
// since), unless it already holds exactly the bytes of PetImage (another
// rescue of the same pet saved them). now is the file's status.
PetOnDisk CheckUnchangedSinceLoad(const LoadRecord& loaded, system::FileStatus& now);

}  // namespace pet

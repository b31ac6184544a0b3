#pragma once

#include <string>

#include "pet/loaded_pet.h"

namespace pet {

// The safe save of PetImage over a pet file, and the other ends of a
// rescue; its states and what each leaves on disk: pet/save_pet.cpp.

// Writes PetImage.Data[0, Size) over loaded's pet file through a temporary
// beside it that replaces it only once all is on disk (docs/promises.md).
// Refused for a LoadedPet of an earlier load, and when another program
// opened the pet file for writing or it changed since the load (nothing to
// do when it holds PetImage's bytes already). What is true after the
// replace (an old pet not removed, a folder not flushed, a writer of the
// old pet, other names keeping it) is told in one FailedAfterReplace. Lets
// go of the pet file however it ends. Throws PetFileError.
void SavePet(const LoadedPet& loaded);

// The same for path: the last load's pet when it loaded path, else a file
// not loaded, with the load's refusals and no change check.
void SavePet(const std::string& path);

// Puts a pet file a killed save left at the aside name back at path,
// where no pet file is, never over anything; whether it did.
bool PutBackPetMovedAside(const std::string& path);

// For a rescue that writes nothing (a dry run): what the save would refuse
// at the temporary's and the aside name, in its words; changes, removes
// and locks nothing; lets go of the pet.
void CheckSaveCanStart(const LoadedPet& loaded);

// Ends a rescue that writes and clears nothing: lets go of the pet file.
void ReleaseLoadedPet(const LoadedPet& loaded);

// For a rescue with nothing to write, which it ends: removes a temporary a
// killed save left, unless a running save holds it or it is another
// user's. Throws PetFileError naming one that cannot be removed, a file of
// this user's there that no save left unfinished (kept), and what a save
// left at the aside name.
void ClearAbandonedTemporary(const LoadedPet& loaded);

// The report's line asking the user to close the game first where the
// guard cannot see a program that had the pet open before the load and
// writes it only later (no lease); else empty.
std::string UnseenWritersNote(const LoadedPet& loaded);

}  // namespace pet

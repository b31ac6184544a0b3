#pragma once

#include <string>

#include "pet/loaded_pet.h"

namespace pet {

// The safe save of PetImage over a pet file, and the other ends of a
// rescue. How a save runs, its states and what each leaves on disk:
// pet/save_pet.cpp.

// Writes PetImage.Data[0, Size) over loaded's pet file, keeping the
// promises of docs/promises.md: through a temporary beside it that
// replaces it only once all is on disk; refused for a LoadedPet of an
// earlier load, and when another program opened the pet file for writing
// or it changed since the load (nothing to do when it holds PetImage's
// bytes already). What is true after the replace (an old pet not removed,
// a folder not flushed, a writer of the old pet, other names keeping it)
// is told in one FailedAfterReplace. Lets go of the pet file however it
// ends. Throws PetFileError.
void SavePet(const LoadedPet& loaded);

// The same for path: the last load's pet when it loaded path, else a file
// not loaded, with the load's refusals and no change check.
void SavePet(const std::string& path);

// Puts a pet file that a save killed while it was moved aside (where files
// cannot be exchanged) left at the aside name back in place of the missing
// pet file at path, never over anything; whether it did.
bool PutBackPetMovedAside(const std::string& path);

// For a rescue that writes nothing (a dry run): what the save would refuse
// at the temporary's name (something that is no file, another user's file,
// a file of this user's that no save left unfinished), in its words;
// changes, removes and locks nothing; lets go of the pet.
void CheckSaveCanStart(const LoadedPet& loaded);

// Ends a rescue that writes and clears nothing: lets go of the pet file.
void ReleaseLoadedPet(const LoadedPet& loaded);

// For a rescue with nothing to write, which it ends: removes a temporary a
// killed save left, unless a running save holds it or it is another
// user's. Throws PetFileError naming one that cannot be removed, and a file
// of this user's there that no save left unfinished (perhaps the game's
// save), which is kept.
void ClearAbandonedTemporary(const LoadedPet& loaded);

// The report's line, before the stats, asking the user to close the game
// first where the guard cannot see a program that had the pet open before
// the load and writes it only later (no lease); empty where it can (the
// user's own pet with a lease, and on Windows).
std::string UnseenWritersNote(const LoadedPet& loaded);

}  // namespace pet

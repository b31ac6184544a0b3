#pragma once

#include <string>

#include "pet/loaded_pet.h"

namespace pet {

// The safe save of PetImage over a pet file, and the other ends of a
// rescue. How a save runs, its states and what each leaves on disk:
// pet/save_pet.cpp.

// Writes PetImage.Data[0, Size) over the pet file that loaded named. The
// bytes go to the pet's temporary beside it, which replaces the pet file
// only once all of them are on disk, so a failed save leaves the pet file
// exactly as it was. Refuses a LoadedPet of an earlier load (another pet
// was loaded since), and refuses to replace the pet file if another program
// opened it for writing or it changed on disk since the load (the game
// saved it, in place or by rename). When the pet file already holds exactly
// the bytes of PetImage (another rescue of the same pet saved them
// meanwhile), the save has nothing left to do and returns. What is true
// after the replace is all told in one FailedAfterReplace, the new pet being
// in place: an old pet that could not be removed, a failed flush of the folder
// (it may not survive a crash), a program that opened the old pet for
// writing just as it was replaced, and other names (hard links) of the pet
// file that keep the old pet. Lets go of the loaded pet file however it
// ends. Throws PetFileError.
void SavePet(const LoadedPet& loaded);

// The same for the pet file at path: the last load's when it loaded path,
// else a file not loaded, which gets the refusals of LoadPet for writing
// and no check for changes.
void SavePet(const std::string& path);

// Where files cannot be exchanged, a save moves the pet file aside before
// the new pet takes its name: a save killed in between leaves no pet file.
// Puts a pet file found at the aside name of the missing pet file at path
// back in its place, never over anything; whether it did.
bool PutBackPetMovedAside(const std::string& path);

// What a save of the pet loaded for rewriting would refuse before it writes
// anything, for a rescue that writes nothing (a dry run): the load's
// refusals are behind it, and what is left is what the save may not clear
// at the temporary's name (something that is no file, another user's
// file this user may not remove, or a file of this user's that no save
// left unfinished), in the save's words. Changes, removes and
// locks nothing, a leftover of a killed save included, and lets go of the
// pet file. Throws PetFileError as SavePet would.
void CheckSaveCanStart(const LoadedPet& loaded);

// Ends a rescue that writes nothing and clears nothing (a dry run of a pet
// with nothing to move): lets go of the pet file the load kept open, so
// that a program waiting to write it goes on.
void ReleaseLoadedPet(const LoadedPet& loaded);

// Removes the temporary a killed save of the loaded pet left, if any and if
// no running save holds it: one look at one name; another user's file there
// is left alone. For a rescue that has nothing to write, which it ends: the
// loaded pet file is let go. Throws PetFileError naming a leftover that
// cannot be removed, and a file of this user's there that no save left
// unfinished (perhaps the game's save), which is kept.
void ClearAbandonedTemporary(const LoadedPet& loaded);

// The note for a rescue of the pet loaded for rewriting whose guard cannot
// tell a program that already had the pet file open before the load and
// writes it only after the rescue (no lease: the pet is not the user's, or
// its file system gives none), which asks the user to close the game
// first; empty where the guard tells (the user's own pet with a lease, and
// on Windows). Front ends show it as one line of the report, before the
// stats.
std::string UnseenWritersNote(const LoadedPet& loaded);

}  // namespace pet

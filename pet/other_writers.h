#pragma once

#include <string>

#include "pet/pet_error.h"

namespace pet {

// What a rescue says when another program (the game, most likely) writes
// the pet file; the game's file stays as it wrote it.

// At the load: another program has the pet file open for writing, or holds
// it unwritable (Windows sharing).
PetFileError HeldOpenForWriting(const std::string& path);
PetFileError HeldOpenByAnotherProgram(const std::string& path);

// Before the new pet is in place: another program opened the pet file for
// writing since the load; it was saved over, replaced or removed; where
// files cannot be exchanged, it changed again while the file moved aside
// to aside was put back (both kept).
PetFileError OpenedForWritingMeanwhile(const std::string& path);
PetFileError ChangedMeanwhile(const std::string& path);
PetFileError ChangedMeanwhileAsideKept(const std::string& path, const std::string& aside);

// Instead of the new pet: a save by rename as the pet was exchanged, then
// one in place into the new pet, which the exchange back brought to the
// temporary's name (name), where it is kept.
PetFileError SavedTwiceMeanwhile(const std::string& path, const std::string& name);

// After the new pet is in place: another program opened the old pet for
// writing as it was replaced; where files cannot be exchanged it is kept
// at aside, where what it writes lands.
PetFileError OpenedForWritingAsReplaced(const std::string& path);
PetFileError WroteAsThePetWasReplaced(const std::string& path, const std::string& aside);

}  // namespace pet

#pragma once

#include <string>

#include "pet/pet_error.h"

namespace pet {

// What a rescue says when another program (the game, most likely) writes
// the pet file, the same everywhere; the game's file stays as it wrote it.

// At the load: another program has the pet file open for writing.
PetFileError HeldOpenForWriting(const std::string& path);

// At the load: another program holds it unwritable (Windows sharing).
PetFileError HeldOpenByAnotherProgram(const std::string& path);

// Before the new pet is in place: another program opened the pet file for
// writing since the load.
PetFileError OpenedForWritingMeanwhile(const std::string& path);

// Before the new pet is in place: saved over, replaced or removed.
PetFileError ChangedMeanwhile(const std::string& path);

// Before the new pet is in place, where files cannot be exchanged: the pet
// file changed, and changed again while the file moved aside (at aside) was
// being put back; both are kept.
PetFileError ChangedMeanwhileAsideKept(const std::string& path, const std::string& aside);

// After the new pet is in place, where files cannot be exchanged: another
// program opened the old pet file for writing as it was replaced; it was
// kept at aside, where what it writes lands.
PetFileError WroteAsThePetWasReplaced(const std::string& path, const std::string& aside);

// Instead of the new pet: another program saved the pet file by rename as
// it was exchanged, and wrote the new pet in place before the exchange
// back, which brought that second save to the temporary's name (name):
// kept there, and named.
PetFileError SavedTwiceMeanwhile(const std::string& path, const std::string& name);
// After: another program opened the old pet for writing as it was replaced.
PetFileError OpenedForWritingAsReplaced(const std::string& path);

}  // namespace pet

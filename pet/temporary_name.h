#pragma once

#include <string>
#include <string_view>

namespace pet {

// A save writes the pet to "FOLDER/.NAME~pellorin-save" first: one fixed
// name for each pet, which a save finds with one look-up, and which no
// person would give a file. It sits in the pet's own folder, so that the
// final rename stays on one file system; the leading dot and the missing
// ".pet" ending keep the game and the file dialog from offering it as a pet.
// A very long NAME is cut so that the temporary's name still fits, and ends
// in a hash of the whole NAME, so that two pets whose names begin alike
// never share a temporary.
std::string TemporaryNameFor(std::string_view target);

// Where files cannot be exchanged (FAT, exFAT and NTFS drives), a save moves
// the pet file aside to "FOLDER/.NAME~pellorin-old" before the new pet takes
// its name, so that nothing is ever renamed over the pet; the next load puts
// back a pet file a killed save left there.
std::string AsideNameFor(std::string_view target);

// Whether fileName (a name without folder) is such a temporary of any pet.
bool IsTemporaryName(std::string_view fileName);

}  // namespace pet

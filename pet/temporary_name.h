#pragma once

#include <string>

namespace pet {

// A save writes the pet to "FOLDER/.NAME.saving-XXXXXX" first. The temporary
// sits in the pet's own folder, so that the final rename stays on one file
// system; the leading dot and the missing ".pet" ending keep the game and
// the file dialog from ever offering it as a pet.
std::string TemporaryPrefix(const std::string& target);

// Whether fileName is such a temporary of the pet file named petName.
bool IsTemporaryNameOf(const std::string& fileName, const std::string& petName);

// Whether fileName is such a temporary of any pet.
bool IsTemporaryName(const std::string& fileName);

}  // namespace pet

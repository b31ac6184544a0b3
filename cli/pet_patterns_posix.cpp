/*
 * Gives the argument back as the only file, without checking that it exists.
 */
#include "cli/pet_patterns.h"

namespace cli {

std::vector<std::string> PetFilesNamedBy(const std::string& argument) { return {argument}; }

}  // namespace cli

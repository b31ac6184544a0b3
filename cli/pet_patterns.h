#pragma once

#include <string>
#include <vector>

namespace cli {

// The pet files that one argument of rescue or show names. A POSIX shell has
// already expanded wildcards, so there the argument is the file. Windows
// shells leave that to the program: an argument with * or ? in its last name
// names the files in its folder whose names match it, without regard to case
// and sorted (folders, hidden and system files left out, as `dir` does);
// none when nothing matches.
std::vector<std::string> PetFilesNamedBy(const std::string& argument);

}  // namespace cli

#pragma once

#include "pet/file_handle.h"

namespace pet {

// The pet file open during a load or a save, process-wide like PetImage and
// used the same way: one rescue at a time. Internal to the pet file core.
extern FileHandle PetFile;

}  // namespace pet

#include "pet/interrupt_cleanup.h"

#include "pet/system/file_system.h"

namespace pet {

void RemoveTemporaryOnInterrupt() { system::RemoveTemporaryOnInterrupt(); }

}  // namespace pet

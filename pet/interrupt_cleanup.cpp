/*
 * Passes the pet core's call on to the system layer.
 */
#include "pet/interrupt_cleanup.h"

#include "pet/system/interrupts.h"

namespace pet {

void RemoveTemporaryOnInterrupt() { system::RemoveTemporaryOnInterrupt(); }

}  // namespace pet

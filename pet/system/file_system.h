#pragma once

// The thin layer of system calls under the pet file core, by concern: the
// file calls, the system's error texts and the clean-up on an interrupt.
#include "pet/system/error_text.h"
#include "pet/system/file_calls.h"
#include "pet/system/interrupts.h"

#pragma once

#include <cerrno>

namespace pet {

// The system calls of a save that can fail or be cut short, in the order
// they run.
enum class SaveStep {
  CreateTemporary,
  CopyOwner,
  CopyMode,
  WriteBlock,
  SyncToDisk,
  Close,
  CheckUnchanged,
  Rename,
  SyncFolder,
};

// Fault tests install a hook that sees every step before it runs and returns
// an errno to make the step fail as the system would (0 lets it run), or ends
// the process there. The program installs none: each step then costs one
// test of a null pointer.
using SaveFaultHook = int (*)(SaveStep step);
inline SaveFaultHook InstalledSaveFaultHook = nullptr;

// Runs call(), unless the hook injects a failure: then sets errno and
// returns -1 as a failing system call does.
template <typename Call>
auto RunStep(SaveStep step, Call call) -> decltype(call()) {
  if (InstalledSaveFaultHook != nullptr) {
    if (const int error = InstalledSaveFaultHook(step); error != 0) {
      errno = error;
      return -1;
    }
  }
  return call();
}

}  // namespace pet

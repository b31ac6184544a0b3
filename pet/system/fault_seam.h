#pragma once

#include <system_error>

namespace pet {

// The system calls of a save that can fail or be cut short, in the order
// they run. The first three run at a load for a rescue (CheckFolder and
// CheckAccessLists also at the save of a file not loaded), before anything
// is written.
enum class SaveStep {
  CheckFolder,
  // Whether the file system has access lists, asked only where the new
  // file could not get the pet's owner or group.
  CheckAccessLists,
  GuardAgainstWriters,
  CreateTemporary,
  ClearLeftover,  // a look at the temporary's name, removing an abandoned one
  WriteBlock,
  // Run only where the new file does not have that piece already.
  CopyOwner,
  CopyAttributes,
  CopyAccessList,
  CopyMode,
  CopyFlags,
  SyncToDisk,
  CheckUnchanged,
  UnmarkTemporary,
  // The new pet exchanged with the pet file, or renamed over it (Windows).
  Exchange,
  Rename,
  // Without the exchange (FAT, exFAT, NTFS drives): the pet file moved
  // aside (then checked and removed as CheckReplaced and RemoveReplaced),
  // the new pet brought to its name without replacing anything and, where
  // linked or copied there, its temporary's name removed; or the pet file
  // put back.
  MoveAside,
  BringIn,
  DropTemporaryName,
  PutBack,
  // After an exchange: a look at the file it handed back, which must be the
  // pet file loaded (else it is exchanged back), and its removal.
  CheckReplaced,
  ExchangeBack,
  RemoveReplaced,
  Close,
  SyncFolder,
  RemoveTemporary,  // after a failure, or when there is nothing left to do
};

// Fault tests install a hook that sees every step and returns an errno
// value to fail it (0 runs it), or ends the process there.
using SaveFaultHook = int (*)(SaveStep step);
inline SaveFaultHook InstalledSaveFaultHook = nullptr;

// Runs call(), the system call behind step, unless the hook fails it.
template <typename Call>
std::error_code RunSaveStep(SaveStep step, Call call) {
  if (InstalledSaveFaultHook != nullptr) {
    if (const int error = InstalledSaveFaultHook(step); error != 0) {
      return {error, std::generic_category()};
    }
  }
  return call();
}

}  // namespace pet

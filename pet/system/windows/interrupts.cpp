// Removing the temporary of a save when the console program is interrupted:
// Ctrl+C, Ctrl+Break, closing the console window, logging off or shutting
// down. Windows runs the handler on a thread of its own, so a lock stands
// for the held signals of POSIX.
#include <windows.h>

#include <atomic>

#include "pet/system/interrupts.h"

namespace pet::system {

namespace {

// Static storage: the handler neither allocates nor depends on the saving
// thread's state, only on what the lock guards.
CRITICAL_SECTION Guard;
std::atomic<bool> GuardReady{false};
wchar_t TemporaryName[32768];
volatile LONG StateNow = static_cast<LONG>(SaveState::NothingYet);

void EnsureGuard() {
  static const bool ready = [] {
    ::InitializeCriticalSection(&Guard);
    GuardReady = true;
    return true;
  }();
  (void)ready;
}

BOOL WINAPI RemoveTemporaryAndEnd(DWORD) {
  if (GuardReady) {
    // Waits while a save creates, notes, replaces or forgets its temporary.
    ::EnterCriticalSection(&Guard);
    // The save's own handle allows removal; the file goes when the process
    // ends and its handle is closed.
    if (OwnsTemporary(static_cast<SaveState>(StateNow)) && TemporaryName[0] != L'\0') {
      ::DeleteFileW(TemporaryName);
    }
    StateNow = static_cast<LONG>(SaveState::NothingYet);
    ::LeaveCriticalSection(&Guard);
  }
  // The next handler, in the end the system's, ends the process.
  return FALSE;
}

}  // namespace

void RemoveTemporaryOnInterrupt() {
  EnsureGuard();
  ::SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
}

InterruptsHeld::InterruptsHeld() noexcept {
  EnsureGuard();
  ::EnterCriticalSection(&Guard);
}

InterruptsHeld::~InterruptsHeld() { ::LeaveCriticalSection(&Guard); }

void EnterCreated(const std::string& name) noexcept {
  TemporaryName[0] = L'\0';
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), TemporaryName,
                            static_cast<int>(std::size(TemporaryName)) - 1);
  // A name too long to keep is not noted; the next save of the pet removes it.
  TemporaryName[length > 0 ? length : 0] = L'\0';
  EnterSaveState(SaveState::Created);
}

void EnterSaveState(SaveState state) noexcept { StateNow = static_cast<LONG>(state); }

SaveState CurrentSaveState() noexcept { return static_cast<SaveState>(StateNow); }

}  // namespace pet::system

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "pet/system/interrupts.h"

namespace pet::system {

namespace {

constexpr int Interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Who acts on an interrupt. Idle: any thread ends the process at once.
// Saving: the saving thread, which alone knows when its temporary is
// named. Ending: a handler is ending the process; no save starts.
enum State : int { Idle, Saving, Ending };
std::atomic<int> Current{Idle};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need a lock-free state");

// Static storage, which a handler may read safely; written only by the
// saving thread, the name only while it holds the interrupts.
pthread_t SavingThread;
char TemporaryName[PATH_MAX];
volatile sig_atomic_t StateNow = static_cast<int>(SaveState::NothingYet);

bool TemporaryToRemove() {
  return OwnsTemporary(static_cast<SaveState>(StateNow)) && TemporaryName[0] != '\0';
}

// Interrupts are held with a flag the handler reads, not with the signal
// mask, which would add four system calls a pet (bench/README.md). Only
// the saving thread sets it, and only its handler defers: a held signal
// waits in Pending and is raised again when the hold ends.
volatile sig_atomic_t Held = 0;
volatile sig_atomic_t Pending = 0;

// Takes the signal's default action once the handler returns: the signal is
// blocked while the handler runs and raised again for this thread.
void EndWith(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

extern "C" void RemoveTemporaryAndEnd(int signal) {
  const int savedErrno = errno;
  int expected = Idle;
  if (Current.compare_exchange_strong(expected, Ending)) {
    EndWith(signal);
  } else if (expected == Saving && !::pthread_equal(::pthread_self(), SavingThread)) {
    // The saving thread may be between creating its temporary and noting
    // it, with interrupts held: it acts on the signal when it can.
    ::pthread_kill(SavingThread, signal);
  } else if (expected == Saving && Held) {
    Pending = signal;
  } else if (expected == Saving) {
    if (TemporaryToRemove()) ::unlink(TemporaryName);
    Current.store(Ending);
    EndWith(signal);
  }
  // Ending: the first handler's signal is about to end the process.
  errno = savedErrno;
}

}  // namespace

void RemoveTemporaryOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  // One handler at a time in a thread, so that the file is removed before
  // another signal ends the process.
  ::sigemptyset(&action.sa_mask);
  for (const int signal : Interrupts) ::sigaddset(&action.sa_mask, signal);
  // A held signal returns from the handler: the system call it cut short
  // goes on.
  action.sa_flags = SA_RESTART;
  for (const int signal : Interrupts) {
    // A signal the caller chose to ignore (nohup, a shell's SIGPIPE
    // setting) stays ignored.
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() noexcept {
  SavingThread = ::pthread_self();
  Held = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  int expected = Idle;
  if (!Current.compare_exchange_strong(expected, Saving) && expected == Ending) {
    // A handler in another thread is ending the process: create nothing
    // that it would leave behind.
    for (;;) ::pause();
  }
}

InterruptsHeld::~InterruptsHeld() {
  // With no temporary to remove, a signal from now on may end the process
  // at once, from any thread.
  if (!TemporaryToRemove()) {
    int expected = Saving;
    Current.compare_exchange_strong(expected, Idle);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Held = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A signal after this point finds the hold ended and acts itself.
  const int signal = Pending;
  if (signal != 0) {
    Pending = 0;
    ::raise(signal);
  }
}

void EnterCreated(const std::string& name) noexcept {
  TemporaryName[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (name.size() < sizeof TemporaryName) std::memcpy(TemporaryName, name.c_str(), name.size() + 1);
  EnterSaveState(SaveState::Created);
}

void EnterSaveState(SaveState state) noexcept {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  StateNow = static_cast<int>(state);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

SaveState CurrentSaveState() noexcept { return static_cast<SaveState>(StateNow); }

}  // namespace pet::system

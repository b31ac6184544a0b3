#include "pet/interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pet {

namespace {

// Static storage, as a signal handler may read nothing else safely. The flag
// is raised only once the name is complete.
char TemporaryName[PATH_MAX];
volatile sig_atomic_t TemporaryNoted = 0;

extern "C" void RemoveTemporaryAndEnd(int signal) {
  const int savedErrno = errno;
  if (TemporaryNoted) ::unlink(TemporaryName);
  // SA_RESETHAND restored the default action; the signal stays blocked until
  // the handler returns and then ends the process as it would have.
  ::raise(signal);
  errno = savedErrno;
}

constexpr int Interrupts[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t InterruptSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal : Interrupts) ::sigaddset(&set, signal);
  return set;
}

}  // namespace

void RemoveTemporaryOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  action.sa_flags = SA_RESETHAND;
  // One handler at a time, so the file is removed before another ends us.
  action.sa_mask = InterruptSet();
  for (const int signal : Interrupts) {
    // A signal the caller chose to ignore (nohup) stays ignored.
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() noexcept {
  const sigset_t interrupts = InterruptSet();
  ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void NoteTemporaryFile(const char* name) noexcept {
  TemporaryNoted = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t length = std::strlen(name);
  // A longer name cannot be kept; the next save of the pet removes the file.
  if (length >= sizeof TemporaryName) return;
  std::memcpy(TemporaryName, name, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  TemporaryNoted = 1;
}

void ForgetTemporaryFile() noexcept {
  TemporaryNoted = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace pet

#pragma once

#include <signal.h>

namespace pet {

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a save under
// way before the process ends with that signal, so that an interrupted
// rescue leaves only the pet file, whole. For programs that keep the
// signals' default action, such as the command line tool.
void RemoveTemporaryOnInterrupt();

// Holds back SIGINT, SIGTERM and SIGHUP while it lives, so that the
// temporary a save creates is noted before a signal can end the process.
class InterruptsHeld {
 public:
  InterruptsHeld() noexcept;
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The save tells the handler which temporary file to remove, if any. Both
// are async-signal-safe and do not allocate.
void NoteTemporaryFile(const char* name) noexcept;
void ForgetTemporaryFile() noexcept;

}  // namespace pet

#pragma once

#include <string>

namespace pet::system {

// Clean-up when the program is interrupted during a save.
//
// A save holds interrupts while it creates its temporary and notes its name,
// and again while it replaces the pet file and forgets the name, so that an
// interrupt (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE; on Windows a console
// Ctrl+C or close) that comes at any other moment of the save removes the
// noted temporary before the program ends, and one that comes in those
// moments waits for them to end. The interrupt may reach any thread of the
// program (Qt runs several): it is handled as if it reached the saving one.

// Installs the clean-up for the whole process. Programs that keep the
// default action of those interrupts call it once at start-up; an interrupt
// the caller chose to ignore stays ignored.
void RemoveTemporaryOnInterrupt();

// Holds interrupts back for the whole process while it lives: one that
// comes meanwhile is acted on when it ends. Only the saving thread makes one,
// and not nested.
class InterruptsHeld {
 public:
  InterruptsHeld() noexcept;
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// The save tells the clean-up which temporary to remove, if any. Called
// only while interrupts are held. A name too long to keep is not noted.
void NoteTemporaryFile(const std::string& path) noexcept;
void ForgetTemporaryFile() noexcept;

}  // namespace pet::system

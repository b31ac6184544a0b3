#pragma once

#include <string>

namespace pet::system {

// The save's state (the table at the top of pet/save_pet.cpp), kept here in
// static storage as its one record: an interrupt (Ctrl+C, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE; on Windows a console Ctrl+C or close), whichever thread
// it reaches, asks it whether a temporary is there to remove before the
// program ends. A save holds interrupts while it creates its temporary and
// while it replaces the pet file.

// Installs the clean-up, once at start-up; an ignored interrupt stays ignored.
void RemoveTemporaryOnInterrupt();

// Holds interrupts back for the whole process while it lives; one that
// comes meanwhile is acted on at its end. Only the saving thread, not nested.
class InterruptsHeld {
 public:
  InterruptsHeld() noexcept;
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

enum class SaveState : int {
  NothingYet,  // no save, or one with nothing of its own at the temporary's name
  Created,     // the temporary made and held, being written
  Written,     // every byte and the pet's attributes written to it
  OnDisk,      // all of it flushed to disk
  Checked,     // the pet file found unchanged since the load
  Exchanged,   // the temporary's name holds what was the pet file
  MovedAside,  // the pet file is at its aside name, the new pet not yet in
               // place (where files cannot be exchanged)
  InPlace,     // the new pet is the pet file; the folder is left to flush
};

// Whether the temporary at the noted name is the save's own in state: an
// interrupt or a failure removes it then, and nothing else ever.
constexpr bool OwnsTemporary(SaveState state) {
  return state == SaveState::Created || state == SaveState::Written || state == SaveState::OnDisk ||
         state == SaveState::Checked;
}

// Enters Created with the temporary at name (one too long to note is left
// to the next save), while interrupts are held.
void EnterCreated(const std::string& name) noexcept;
// A state that gives up the temporary (Exchanged, MovedAside, InPlace,
// NothingYet) only while interrupts are held.
void EnterSaveState(SaveState state) noexcept;
SaveState CurrentSaveState() noexcept;

}  // namespace pet::system

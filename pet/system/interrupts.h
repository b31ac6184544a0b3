#pragma once

#include <string>

namespace pet::system {

// Clean-up when the program is interrupted during a save.
//
// The save's state (the table at the top of pet/save_pet.cpp) is kept here,
// in static storage, as the one record of where the save is: the save
// moves it from state to state, and an interrupt (Ctrl+C, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE; on Windows a console Ctrl+C or close) asks it whether a
// temporary of the save is there to remove before the program ends. A save
// holds interrupts while it creates its temporary and enters Created, and
// again while it replaces the pet file and leaves the states that own the
// temporary, so that an interrupt in those moments waits for them to end.
// The interrupt may reach any thread of the program (Qt runs several): it
// is handled as if it reached the saving one.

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

// Where a save is; pet/save_pet.cpp says what each state leaves on disk.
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

// Enters Created with the temporary at name, noted for the clean-up (a name
// too long to keep is not; the next save of the pet removes the file).
// Called only while interrupts are held.
void EnterCreated(const std::string& name) noexcept;
// Enters another state: one that gives up the temporary (Exchanged,
// MovedAside, InPlace, NothingYet) only while interrupts are held.
void EnterSaveState(SaveState state) noexcept;
SaveState CurrentSaveState() noexcept;

}  // namespace pet::system

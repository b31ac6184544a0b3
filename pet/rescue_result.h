#pragma once

#include <string>

#include "pet/pet_error.h"

namespace pet {

// What a rescue did with a pet's neglect.
enum class RescueOutcome {
  NoNeglect,        // the neglect was 0: nothing changed
  Cleared,          // the neglect is 0 now
  PartlyCleared,    // some of it moved, the rest stays in neglect
  NoRoom,           // none of it could move: nothing changed
  MarkersInTheWay,  // the new stats would change the bytes that mark out the pet
                    // file's sections: nothing changed
};

struct RescueResult {
  RescueOutcome Outcome = RescueOutcome::NoNeglect;
  int Neglect = 0;  // what the pet had
  int Left = 0;     // what stays in neglect
  // PetImage changed and is to be written back.
  bool Changed() const {
    return Outcome == RescueOutcome::Cleared || Outcome == RescueOutcome::PartlyCleared;
  }
};

// The line that ends a report whose rescue a failed save did not write: the
// stats above it are not what the pet file holds.
inline constexpr char RescueNotSaved[] = "not saved: this rescue did not change the pet file";

// A rescue that left neglect in the pet: a failure for the user to read,
// after what could be moved was written.
class NeglectLeft : public PetFileError {
 public:
  using PetFileError::PetFileError;
};

// A rescue that moved part of the neglect and wrote the pet with it: the
// pet is safer than before, but not rescued yet.
class NeglectPartlyMoved : public NeglectLeft {
 public:
  using NeglectLeft::NeglectLeft;
};

// Throws NeglectLeft, naming path and saying why, for a rescue that left
// neglect in the pet; written tells whether the pet file was written with
// what could be moved (not in a dry run). Returns for a rescue that
// cleared the neglect or found none. A pet written with part of its neglect
// moved gets NeglectPartlyMoved.
void CheckNeglectCleared(const std::string& path, const RescueResult& rescue, bool written);

}  // namespace pet

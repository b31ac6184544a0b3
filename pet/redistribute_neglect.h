#pragma once

#include "pet/rescue_result.h"

namespace pet {

// Moves the neglect of PetImage into the rescue targets, each up to its cap.
// What none of them has room for is dropped where the pet's checksums are
// known and right, which are then written anew (see game_checksums.h), and
// otherwise stays in neglect, so that the bytes keep their sum. Changes
// nothing when the neglect is 0, when none of it can move, or when the new
// stats would make or break one of the markers the checksums depend on, or,
// where the layout is not the game's, would lie in or across any marker.
RescueResult RedistributeNeglect();
// The same for the pet just loaded and not changed since, whose layout the
// load found already: spares walking the pet a second time.
RescueResult RedistributeNeglectOfLoadedPet();

}  // namespace pet

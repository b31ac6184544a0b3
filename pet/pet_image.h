#pragma once

#include <cstdint>
#include <string>

#include "pet/loaded_pet.h"

namespace pet {

inline constexpr std::int32_t ImageCapacity = 2'000'000;
inline constexpr std::int32_t BlockSize = 2000;

class FolderFlushBatch;

// What a pet file is loaded for: only to be read, or to be rewritten by a
// rescue, which the load checks the file allows before anything is read.
enum class LoadFor { Reading, Rewriting };

// One pet file held in memory: the byte at file offset k lives at Data[k].
// Positions from Size on are not part of the loaded pet.
struct Image {
  std::int32_t Size = 0;
  std::uint8_t Data[ImageCapacity] = {};
};

// Process-wide storage reused by every load and save, so that no transfer
// allocates. Only the rescue command uses them, one call at a time. Between
// a load and a save only a rescue changes PetImage, and only its stats and
// the game's two sums: elsewhere it still holds the bytes loaded, which the
// save's check for a change on disk relies on.
extern Image PetImage;
extern std::uint8_t Block[BlockSize];

// Replaces PetImage with the pet file at path, read in BlockSize blocks.
// Refuses anything that is not a regular file between the length of the stat
// table and ImageCapacity bytes, the unfinished copy an interrupted save
// may leave, and a pet whose checksums do not match where Pellorin knows
// them (see game_checksums.h), which the game refuses already, or where
// the neglect or a stat it moves into holds more than its byte. For
// LoadFor::Rewriting (a rescue) also refuses, before anything is read, a
// file that may not be replaced (marked read-only, immutable or append-only, not
// writable by this user, in a folder that does not allow writing, or
// someone else's whose rights a new file could not keep) and a file another
// program has open for writing (the game still running); the file then
// stays open, guarded against other writers where the system can, until
// the save or another end of the rescue (pet/save_pet.h) lets it go. The
// path is resolved once, here: the LoadedPet returned is what the save
// takes. batch is the FolderFlushBatch of a rescue of many pets, or null:
// the load belongs to it, and its save flushes the folder there. Throws
// PetFileError.
LoadedPet LoadPet(const std::string& path, LoadFor use = LoadFor::Rewriting,
                  FolderFlushBatch* batch = nullptr);

}  // namespace pet

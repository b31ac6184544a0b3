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
// allocates. Only the rescue command uses them, one call at a time; between
// a load and a save a rescue changes only the bytes of pet/rescued_bytes.h.
extern Image PetImage;
extern std::uint8_t Block[BlockSize];

// Replaces PetImage with the pet file at path, read in BlockSize blocks,
// its path resolved once into the LoadedPet the save takes. Refuses what is
// no regular file between the stat table's length and ImageCapacity bytes,
// an interrupted save's unfinished copy, and a pet the game refuses already
// (game_checksums.h) or whose stats overflow. A rescue (Rewriting) first
// also refuses what may not be replaced and a file another program has
// open for writing, and keeps the file open, guarded where the system can,
// until the save or another end of the rescue (pet/save_pet.h). batch: of
// a rescue of many pets, or null. Throws PetFileError.
LoadedPet LoadPet(const std::string& path, LoadFor use = LoadFor::Rewriting,
                  FolderFlushBatch* batch = nullptr);

}  // namespace pet

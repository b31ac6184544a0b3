#pragma once

#include <cstdint>
#include <string>

namespace pet {

inline constexpr std::int32_t ImageCapacity = 2'000'000;
inline constexpr std::int32_t BlockSize = 2000;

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
// allocates. Only the rescue command uses them, one call at a time.
extern Image PetImage;
extern std::uint8_t Block[BlockSize];

// Replaces PetImage with the pet file at path, read in BlockSize blocks.
// Refuses anything that is not a regular file between the length of the stat
// table and ImageCapacity bytes, the unfinished copy an interrupted save
// may leave, and a pet whose checksums do not match where Pellorin knows
// them (see game_checksums.h), which the game refuses already. For LoadFor::Rewriting (a rescue)
// also refuses, before anything is read, a file marked read-only and a file in a folder that does
// not allow writing. Throws PetFileError.
void LoadPet(const std::string& path, LoadFor use = LoadFor::Rewriting);

// Writes PetImage.Data[0, Size) over the existing file at path. The bytes go
// to the pet's temporary beside it, which replaces the pet file only once all
// of them are on disk, so a failed save leaves the pet file exactly as it
// was. Refuses to replace the file last loaded from path if it changed on
// disk since (the game saved it), and the refusals of LoadPet for writing
// for a file not loaded. When the pet file already holds exactly the bytes
// of PetImage (another rescue of the same pet saved them meanwhile), the
// save has nothing left to do and returns. A failed flush of the folder
// after the replace is reported: the new pet is in place, but may not
// survive a crash. Throws PetFileError.
void SavePet(const std::string& path);

// What a save of the pet at path, loaded for rewriting, would refuse before
// it writes anything, for a rescue that writes nothing (a dry run): the
// load's refusals are behind it, and what is left is anything at the
// temporary's name that no save left there. Changes nothing, a leftover of
// a killed save included. Throws PetFileError as SavePet would.
void CheckSaveCanStart(const std::string& path);

// Removes the temporary a killed save of the pet at path left, if any and
// if no running save holds it: one look at one name. For a rescue that has
// nothing to write. Throws PetFileError naming a leftover that cannot be
// removed.
void ClearAbandonedTemporary(const std::string& path);

}  // namespace pet

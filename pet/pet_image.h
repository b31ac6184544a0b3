#pragma once

#include <cstdint>
#include <string>

namespace pet {

inline constexpr std::int32_t ImageCapacity = 2'000'000;
inline constexpr std::int32_t BlockSize = 2000;

// What a save needs from the load of its pet: which file was read, its
// status and rights, the bytes it held where a rescue changes them, and
// the file kept open for the save. LoadPet fills and returns it; a rescue
// hands it to SavePet (or CheckSaveCanStart, ReleaseLoadedPet or
// ClearAbandonedTemporary) to end. Process-wide like PetImage: one rescue
// at a time.
struct LoadedPet;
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
// file that may not be replaced (marked read-only or immutable, not
// writable by this user, in a folder that does not allow writing, or
// someone else's whose rights a new file could not keep) and a file another
// program has open for writing (the game still running); the file then
// stays open, guarded against other writers where the system can, until
// the save, CheckSaveCanStart or ClearAbandonedTemporary ends the rescue.
// batch is the FolderFlushBatch of a rescue of many pets, or null: the
// LoadedPet returned belongs to it, and its save flushes the folder there.
// Throws PetFileError.
LoadedPet& LoadPet(const std::string& path, LoadFor use = LoadFor::Rewriting,
                   FolderFlushBatch* batch = nullptr);

// Writes PetImage.Data[0, Size) over the existing file at path. The bytes go
// to the pet's temporary beside it, which replaces the pet file only once all
// of them are on disk, so a failed save leaves the pet file exactly as it
// was. Refuses to replace the file last loaded from path if another program
// opened it for writing or it changed on disk since (the game saved it, in
// place or by rename), and the refusals of LoadPet for writing for a file
// not loaded. When the pet file already holds exactly the bytes of PetImage
// (another rescue of the same pet saved them meanwhile), the save has
// nothing left to do and returns. What is true after the replace is
// reported as FailedAfterReplace, the new pet being in place: a failed flush of the folder (it
// may not survive a crash), an old pet that could not be removed, a
// program that opened the old pet for writing just as it was replaced, and
// other names (hard links) of the pet file that keep the old pet. Lets go
// of the loaded pet file however it ends. Throws PetFileError. loaded is
// what LoadPet returned; without it, the last load's.
void SavePet(const std::string& path, LoadedPet& loaded);
void SavePet(const std::string& path);

// What a save of the pet at path, loaded for rewriting, would refuse before
// it writes anything, for a rescue that writes nothing (a dry run): the
// load's refusals are behind it, and what is left is what the save may not
// clear at the temporary's name (something that is no file, or another
// user's file this user may not remove), in the save's words. Changes,
// removes and locks nothing, a leftover of a killed save included, and
// lets go of the pet file. Throws PetFileError as SavePet would.
void CheckSaveCanStart(const std::string& path, LoadedPet& loaded);
void CheckSaveCanStart(const std::string& path);

// Ends a rescue that writes nothing and clears nothing (a dry run of a pet
// with nothing to move): lets go of the pet file the load kept open, so
// that a program waiting to write it goes on.
void ReleaseLoadedPet(LoadedPet& loaded);
void ReleaseLoadedPet();

// Removes the temporary a killed save of the pet at path left, if any and
// if no running save holds it: one look at one name; another user's file
// there is left alone. For a rescue that has nothing to write, which it
// ends: the loaded pet file is let go. Throws PetFileError naming a
// leftover that cannot be removed.
void ClearAbandonedTemporary(const std::string& path, LoadedPet& loaded);
void ClearAbandonedTemporary(const std::string& path);

}  // namespace pet

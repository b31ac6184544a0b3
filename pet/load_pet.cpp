#include <cstring>
#include <string>

#include "pet/file_handle.h"
#include "pet/file_path.h"
#include "pet/game_checksums.h"
#include "pet/loaded_file.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"
#include "pet/temporary_name.h"

namespace pet {

Image PetImage;
std::uint8_t Block[BlockSize];
FileHandle PetFile;

namespace {

struct AbandonOnFailure {
  ~AbandonOnFailure() { PetFile.Abandon(); }
};

void RefuseTooShort(const std::string& path, std::int64_t length) {
  const std::string what =
      length == 0 ? "is empty, not a pet file ("
                  : "is too short to be a pet file (" + std::to_string(length) + " bytes; ";
  throw Refusal(std::errc::invalid_argument, path,
                what + "a pet file has at least " + std::to_string(MinimumPetSize) + " bytes)");
}

}  // namespace

LoadedPet LoadPet(const std::string& path, LoadFor use, FolderFlushBatch* batch) {
  AbandonOnFailure closeOnAnyExit;
  LoadRecord& loaded = LastLoad();
  loaded.Number = 0;
  ReleaseLoadedFile(loaded);
  loaded.Batch = batch;
  // What a killed save left behind may hold half a pet: never load it.
  if (IsTemporaryName(FileNameOf(path))) {
    throw Refusal(std::errc::invalid_argument, path,
                  "is an unfinished copy left by an interrupted save, not a pet file; open the "
                  "pet file itself");
  }
  // The status is taken at the open, before the first read, so that a
  // write while it is read shows as a change at the save.
  const Access access = use == LoadFor::Rewriting ? Access::ReadWrite : Access::ReadOnly;
  const system::FileStatus status = [&] {
    try {
      return PetFile.OpenExisting(path, access, batch);
    } catch (const PetFileError& failure) {
      // A save killed while the pet file was moved aside: it goes back.
      if (failure.code() != std::errc::no_such_file_or_directory || use != LoadFor::Rewriting ||
          !PutBackPetMovedAside(path)) {
        throw;
      }
    }
    return PetFile.OpenExisting(path, access, batch);
  }();
  PetImage.Size = 0;

  // Before anything is copied: a longer file would overrun Data.
  const std::int64_t length = status.Size;
  if (length > ImageCapacity) {
    throw Refusal(std::errc::file_too_large, path,
                  "is too large to be a pet file (" + std::to_string(length) +
                      " bytes; the limit is " + std::to_string(ImageCapacity) + ")");
  }
  if (length < MinimumPetSize) RefuseTooShort(path, length);

  // The end is where the open found it: no read past it is asked for.
  while (PetImage.Size < length) {
    std::int32_t count = 0;
    while (count < BlockSize && PetImage.Size + count < length) {
      const std::int32_t n = PetFile.Read(Block + count, BlockSize - count);
      if (n == 0) break;
      count += n;
    }
    std::memcpy(PetImage.Data + PetImage.Size, Block, static_cast<std::size_t>(count));
    PetImage.Size += count;
    if (count < BlockSize) break;
  }
  CheckLoadedLayout(path);
  // A rescue keeps the file open, and its guard, until the save.
  const bool keep = use == LoadFor::Rewriting;
  const PetPath resolved = PetPathTo(path, PetFile.Target());
  const system::NativeFile heldOpen = keep ? PetFile.Release() : system::NoFile;
  if (!keep) PetFile.Close();
  // A file cut short while it was read.
  if (PetImage.Size < MinimumPetSize) {
    system::Close(heldOpen);
    RefuseTooShort(path, PetImage.Size);
  }
  RememberLoadedFile(loaded, resolved, status, heldOpen, PetFile.Guarded());
  return loaded.Handle();
}

}  // namespace pet

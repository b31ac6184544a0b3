#include <cstring>
#include <filesystem>
#include <string>

#include "pet/loaded_file.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"
#include "pet/temporary_name.h"

namespace pet {

namespace {

struct AbandonOnFailure {
  ~AbandonOnFailure() { PetFile.Abandon(); }
};

void RefuseTooLarge(const std::string& path, std::int64_t length) {
  throw Refusal(std::errc::file_too_large, path,
                "is too large to be a pet file (" + std::to_string(length) +
                    " bytes; the limit is " + std::to_string(ImageCapacity) + ")");
}

void RefuseTooShort(const std::string& path, std::int64_t length) {
  throw Refusal(std::errc::invalid_argument, path,
                "is too short to be a pet file (" + std::to_string(length) +
                    " bytes; a pet file has at least " + std::to_string(MinimumPetSize) + ")");
}

// What a killed save left behind may hold half a pet: never load it.
void RefuseLeftover(const std::string& path) {
  if (!IsTemporaryName(std::filesystem::path(path).filename().string())) return;
  throw Refusal(std::errc::invalid_argument, path,
                "is an unfinished copy left by an interrupted save, not a pet file; open the "
                "pet file itself");
}

}  // namespace

void LoadPet(const std::string& path, Access access) {
  AbandonOnFailure closeOnAnyExit;
  ForgetLoadedFile();
  RefuseLeftover(path);
  PetFile.OpenExisting(path, access);
  PetImage.Size = 0;

  // Taken before the first read, so that a write by the game while the file
  // is read shows as a change when the pet is saved.
  const struct stat status = PetFile.Status();
  // Refuse before copying anything: a longer file would overrun Data, and a
  // shorter one would show stale stats from an earlier pet.
  const std::int64_t length = status.st_size;
  if (length > ImageCapacity) RefuseTooLarge(path, length);
  if (length < MinimumPetSize) RefuseTooShort(path, length);

  std::int32_t position = 0;
  for (;;) {
    const std::int32_t count = PetFile.Read(Block, BlockSize);
    // The file may grow while it is read; never copy past the image.
    if (count > ImageCapacity - position) RefuseTooLarge(path, PetFile.Length());
    std::memcpy(PetImage.Data + position, Block, static_cast<std::size_t>(count));
    PetImage.Size += count;
    position += BlockSize;
    if (count < BlockSize || PetFile.AtEnd()) break;
  }
  PetFile.Close();
  if (PetImage.Size < MinimumPetSize) RefuseTooShort(path, PetImage.Size);
  RememberLoadedFile(path, status);
}

}  // namespace pet

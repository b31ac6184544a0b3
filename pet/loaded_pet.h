#pragma once

#include <cstdint>
#include <string>

namespace pet {

struct LoadRecord;

// Which load a rescue's save belongs to: LoadPet returns it, the ends of a
// rescue (pet/save_pet.h) take it. What a load learnt is process-wide like
// PetImage and each load replaces it, so a LoadedPet of an earlier load is
// refused instead of standing for a later pet.
class LoadedPet {
 public:
  // The path as LoadPet was given it.
  const std::string& Path() const { return path_; }

 private:
  friend struct LoadRecord;
  LoadedPet(std::uint64_t load, const std::string& path) : load_(load), path_(path) {}

  std::uint64_t load_;
  std::string path_;
};

}  // namespace pet

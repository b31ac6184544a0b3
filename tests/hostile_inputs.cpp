/*
 * Builds the table of paths that a load has to refuse. Each entry pairs a function that prepares
 * the path in the caller's temporary folder with the error code and the text expected for it.
 * Building the table writes no file; that happens when a test calls prepare.
 */
#include "tests/hostile_inputs.h"

#include <filesystem>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace testing_support {

namespace {

// The entries made with this differ in size: 0 bytes, 3331 (one below the minimum) and 2000001
// (one above the limit).
std::string WithPet(const TempDir& dir, const std::string& name, std::size_t size) {
  WriteFile(dir.File(name), MakePet(size, Runaway));
  return dir.File(name);
}

}  // namespace

// The messages spell the sizes out, so a change to MinimumPetSize or ImageCapacity has to be made
// in these texts too.
std::vector<HostileInput> HostileInputs() {
  return {
      {"Missing", [](const TempDir& dir) { return dir.File("Nobody.pet"); },
       std::errc::no_such_file_or_directory,
       "cannot open the pet file: " +
           pet::ErrorText(std::make_error_code(std::errc::no_such_file_or_directory)) +
           " (error 2)"},
      {"Empty", [](const TempDir& dir) { return WithPet(dir, "Empty.pet", 0); },
       std::errc::invalid_argument,
       "is empty, not a pet file (a pet file has at least 3332 bytes)"},
      {"ShorterThanTheStatTable",
       [](const TempDir& dir) { return WithPet(dir, "Short.pet", pet::MinimumPetSize - 1); },
       std::errc::invalid_argument,
       "is too short to be a pet file (3331 bytes; a pet file has at least 3332 bytes)"},
      {"OneBytePastTheImage",
       [](const TempDir& dir) { return WithPet(dir, "Huge.pet", pet::ImageCapacity + 1); },
       std::errc::file_too_large,
       "is too large to be a pet file (2000001 bytes; the limit is 2000000)"},
      {"Folder",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.Path() / "Folder.pet");
         return dir.File("Folder.pet");
       },
       std::errc::is_a_directory, "is a folder, not a pet file"},
      {"Pipe", [](const TempDir& dir) { return MakePipe(dir, "Pipe.pet"); },
       std::errc::invalid_argument, "is not a pet file but a device, pipe or socket"},
      {"Device", [](const TempDir&) { return DevicePath(); }, std::errc::invalid_argument,
       DeviceRefusal()},
  };
}

}  // namespace testing_support

#include "pet/pet_error.h"

#include <cstring>

namespace pet {

PetFileError::PetFileError(std::error_code code, const std::string& description)
    : std::system_error(code), description_(description) {}

const char* PetFileError::what() const noexcept { return description_.what(); }

PetFileError IoFailure(int error, std::string_view path, std::string_view action) {
  const std::error_code code(error, std::generic_category());
  std::string description(path);
  description += ": cannot ";
  description += action;
  description += ": ";
  description += code.message();
  description += " (error ";
  description += std::to_string(error);
  description += ")";
  return PetFileError(code, description);
}

PetFileError Refusal(std::errc code, std::string_view path, std::string_view problem) {
  std::string description(path);
  description += ": ";
  description += problem;
  return PetFileError(std::make_error_code(code), description);
}

}  // namespace pet

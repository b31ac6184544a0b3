#include "pet/pet_error.h"

#include "pet/system/error_text.h"

namespace pet {

PetFileError::PetFileError(std::error_code code, const std::string& description)
    : std::system_error(code), description_(description) {}

const char* PetFileError::what() const noexcept { return description_.what(); }

std::string ErrorText(std::error_code code) { return system::ErrorText(code); }

PetFileError IoFailure(std::error_code code, std::string_view path, std::string_view action,
                       std::string_view consequence) {
  std::string description(path);
  description += ": cannot ";
  description += action;
  description += ": ";
  description += system::ErrorText(code);
  description += " (error ";
  description += std::to_string(code.value());
  description += ")";
  if (system::IsFileInUse(code)) {
    description += "; the game may still be running: close the game and try again";
  }
  if (const std::string advice = system::ErrorAdvice(path); !advice.empty()) {
    description += "; ";
    description += advice;
  }
  if (!consequence.empty()) {
    description += "; ";
    description += consequence;
  }
  return PetFileError(code, description);
}

PetFileError Refusal(std::errc code, std::string_view path, std::string_view problem) {
  std::string description(path);
  description += ": ";
  description += problem;
  return PetFileError(std::make_error_code(code), description);
}

}  // namespace pet

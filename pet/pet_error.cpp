/*
 * Turns an error code, a path and some words into one exception whose text can be shown as it
 * stands. IoFailure and Refusal only build it, while ThrowIfFailed throws. The base class gets the
 * code alone, because what() returns the separate description instead of the base's text.
 */
#include "pet/pet_error.h"

#include "pet/system/error_text.h"

namespace pet {

PetFileError::PetFileError(std::error_code code, const std::string& description)
    : std::system_error(code), description_(description) {}

const char* PetFileError::what() const noexcept { return description_.what(); }

std::string ErrorText(std::error_code code) { return system::ErrorText(code); }

PetFileError IoFailure(std::error_code code, std::string_view path, std::string_view action,
                       std::string_view consequence) {
  std::string description = std::string(path) + ": cannot " + std::string(action) + ": " +
                            system::ErrorText(code) + " (error " + std::to_string(code.value()) +
                            ")";
  if (system::IsFileInUse(code)) {
    description += "; the game may still be running: close the game and try again";
  }
  // The system's advice comes before the caller's consequence, and an empty one is skipped so that
  // no bare "; " is left in the text.
  for (const std::string& more : {system::ErrorAdvice(path), std::string(consequence)}) {
    if (!more.empty()) description += "; " + more;
  }
  return PetFileError(code, description);
}

void ThrowIfFailed(std::error_code code, std::string_view path, std::string_view action,
                   std::string_view consequence) {
  if (code) throw IoFailure(code, path, action, consequence);
}

PetFileError Refusal(std::errc code, std::string_view path, std::string_view problem) {
  return PetFileError(std::make_error_code(code), std::string(path) + ": " + std::string(problem));
}

}  // namespace pet

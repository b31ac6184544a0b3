#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace pet {

// A failure of the pet file services. It carries the operating system's error
// code (code()) and a description that names the file and the problem
// (what()), so that the error box and the command line can show it as it is.
class PetFileError : public std::system_error {
 public:
  PetFileError(std::error_code code, const std::string& description);

  const char* what() const noexcept override;

 private:
  // runtime_error keeps the text in a reference-counted buffer, so copying
  // the exception while it unwinds cannot throw.
  std::runtime_error description_;
};

// A failure a save tells once the rescued pet is in place of the pet file,
// which it changed therefore; a save that fails otherwise leaves the pet file
// as it was.
class FailedAfterReplace : public PetFileError {
 public:
  explicit FailedAfterReplace(const PetFileError& failure) : PetFileError(failure) {}
};

// The system's text for code, in English.
std::string ErrorText(std::error_code code);

// "PATH: cannot ACTION: <system text> (error N)[; CONSEQUENCE]", for a
// failed system call; a file another program holds (Windows) adds the
// advice to close the game.
PetFileError IoFailure(std::error_code code, std::string_view path, std::string_view action,
                       std::string_view consequence = {});
// Throws that IoFailure when code holds an error.
void ThrowIfFailed(std::error_code code, std::string_view path, std::string_view action,
                   std::string_view consequence = {});

// "PATH: PROBLEM", for a file the services refuse on their own judgement.
PetFileError Refusal(std::errc code, std::string_view path, std::string_view problem);

}  // namespace pet

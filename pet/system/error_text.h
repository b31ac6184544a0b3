#pragma once

// The system's words for a failure, for the core's messages.

#include <string>
#include <string_view>
#include <system_error>

namespace pet::system {

// The system's text for code in English, with no period: "No such file or
// directory".
std::string ErrorText(const std::error_code& code);

// Advice the system's words lack, or nothing: on Windows, for a name with
// a double quote, which a backslash before a closing quote leaves there.
std::string ErrorAdvice(std::string_view path);

// How the player takes the read-only mark off a file, in the system's words.
std::string_view ClearReadOnlyAdvice();

// Whether another program holds the file (Windows sharing or lock
// violations; never on POSIX).
bool IsFileInUse(const std::error_code& code);

}  // namespace pet::system

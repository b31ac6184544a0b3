#pragma once

// The system's words for a failure, for the core's messages (see
// file_calls.h for the conventions of the seam).

#include <string>
#include <string_view>
#include <system_error>

namespace pet::system {

// The system's text for code, always in English whatever the locale, without
// a trailing newline or period, such as "No such file or directory".
std::string ErrorText(const std::error_code& code);

// Advice for a failure at path that the system's words leave puzzling, or
// nothing: on Windows, for a name holding a double quote, which a command
// line's backslash before its closing quote leaves there.
std::string ErrorAdvice(std::string_view path);

// How the player takes the read-only mark off a file, in the system's own
// words: "allow writing to it" on POSIX; on Windows the Read-only box of the
// file's Properties.
std::string_view ClearReadOnlyAdvice();

// Whether code says that another program holds the file (a sharing or lock
// violation on Windows; never on POSIX, where files are not locked so).
bool IsFileInUse(const std::error_code& code);

}  // namespace pet::system

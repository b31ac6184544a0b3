#pragma once

#include <string>
#include <system_error>

namespace pet::system {

// The text for a Windows error code (std::system_category) or an errno
// value (std::generic_category), in English whatever the system's language,
// without a trailing period or line break.
std::string WindowsErrorText(const std::error_code& code);

}  // namespace pet::system

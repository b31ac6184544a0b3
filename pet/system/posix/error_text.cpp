#include <locale.h>
#include <string.h>

#include "pet/system/error_text.h"

namespace pet::system {

std::string ErrorText(const std::error_code& code) {
  // The window sets the user's locale for Qt; the system's texts stay in
  // English there as on the command line, and are never garbled by a
  // locale's character set.
  static const locale_t English = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  if (code.category() == std::generic_category() && English != locale_t{}) {
    return ::strerror_l(code.value(), English);
  }
  return code.message();
}

// Any character but "/" and NUL may be in a POSIX file name.
std::string ErrorAdvice(std::string_view) { return {}; }

std::string_view ClearReadOnlyAdvice() { return "allow writing to it"; }

// POSIX files are shared; a lock of another program never fails a call.
bool IsFileInUse(const std::error_code&) { return false; }

}  // namespace pet::system

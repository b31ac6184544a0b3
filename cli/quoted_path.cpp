/*
 * Prints a path unchanged unless NeedsQuotes finds a reason to quote it; only then is it copied
 * byte by byte with escapes.
 */
#include "cli/quoted_path.h"

namespace cli {

namespace {

// Bytes from 0x80 up do not count, so UTF-8 names pass through unescaped.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool NeedsQuotes(std::string_view path) {
  // Unquoted, such a name could be taken for the quoted form.
  if (!path.empty() && path.front() == '"') return true;
  for (const char c : path) {
    if (IsControl(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

}  // namespace

std::string QuotedPath(std::string_view path) {
  if (!NeedsQuotes(path)) return std::string(path);
  constexpr char Hex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      default:
        if (IsControl(byte)) {
          quoted += "\\x";
          // High half first: byte 0x1b becomes \x1b.
          quoted += Hex[byte >> 4];
          quoted += Hex[byte & 0xf];
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace cli

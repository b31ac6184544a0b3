#pragma once

#include <string>
#include <string_view>

namespace text {

// Pellorin keeps text in UTF-8; the Windows API takes and gives UTF-16.
// Malformed input is converted with the replacement character, never
// dropped, so a path that cannot be converted fails at the system call that
// uses it, naming the file.
std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view utf16);

}  // namespace text

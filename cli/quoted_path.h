#pragma once

#include <string>
#include <string_view>

namespace cli {

// A path as the command line tool prints it, on one line whatever its bytes:
// as it is, unless it holds a control character (such as a newline or a
// tab) or starts with a double quote; then in double quotes, with \n, \t,
// \r, \\, \" and \xNN (two hex digits) for the other control characters.
// So a line of the report is never forged by a file's name, and Windows
// paths keep their backslashes single.
std::string QuotedPath(std::string_view path);

}  // namespace cli

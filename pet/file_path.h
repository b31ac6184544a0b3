#pragma once

#include <string>
#include <string_view>

namespace pet {

// Plain text work on paths, without asking the system: the folder a file is
// in ("." for a bare name) and its name.
std::string FolderOf(std::string_view path);
std::string_view FileNameOf(std::string_view path);

// The path with "." parts and doubled separators dropped, so that
// "Whiskers.pet" and "./Whiskers.pet" compare equal.
std::string ComparablePath(std::string_view path);

}  // namespace pet

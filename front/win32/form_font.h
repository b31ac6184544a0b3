#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace front::win32 {

// The window's font, height pixels high: "MS Sans Serif" wherever each of
// the memo's lines fits its text width in what the system draws for that
// name. Where the system puts a wider face in its place (Wine does), the
// first narrower face it really has in which they fit: Liberation Sans
// Narrow or Arial Narrow; failing all, the narrowest of them. The memo is
// left with that font; the caller owns it.
HFONT CreateFormFont(HWND memo, int height, const std::vector<std::wstring>& lines);

}  // namespace front::win32

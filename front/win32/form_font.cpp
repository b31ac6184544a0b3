#include "front/win32/form_font.h"

#include <array>
#include <climits>

namespace front::win32 {

namespace {

// The face asked for first, then the narrow ones, as the Qt window lists them.
constexpr std::array<const wchar_t*, 3> Faces{L"MS Sans Serif", L"Liberation Sans Narrow",
                                              L"Arial Narrow"};

HFONT CreateFace(const wchar_t* face, int height) {
  return ::CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

struct Measure {
  std::wstring face;  // what the system draws
  int widest = 0;     // the widest line, trailing spaces included
};

Measure MeasureLines(HWND memo, HFONT font, const std::vector<std::wstring>& lines) {
  Measure measure;
  const HDC context = ::GetDC(memo);
  const HGDIOBJ previous = ::SelectObject(context, font);
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(context, LF_FACESIZE, face);
  measure.face = face;
  for (const std::wstring& line : lines) {
    SIZE size{};
    ::GetTextExtentPoint32W(context, line.c_str(), static_cast<int>(line.size()), &size);
    if (size.cx > measure.widest) measure.widest = size.cx;
  }
  ::SelectObject(context, previous);
  ::ReleaseDC(memo, context);
  return measure;
}

}  // namespace

HFONT CreateFormFont(HWND memo, int height, const std::vector<std::wstring>& lines) {
  HFONT narrowest = nullptr;
  int narrowestWidth = INT_MAX;
  for (const wchar_t* face : Faces) {
    const HFONT font = CreateFace(face, height);
    if (font == nullptr) continue;
    const Measure measure = MeasureLines(memo, font, lines);
    // A narrow face the system lacks would come out as its substitute again.
    if (face != Faces.front() && ::lstrcmpiW(measure.face.c_str(), face) != 0) {
      ::DeleteObject(font);
      continue;
    }
    // The text width depends on the font through the memo's margins.
    ::SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT text{};
    ::SendMessageW(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    if (measure.widest <= text.right - text.left) {
      if (narrowest != nullptr) ::DeleteObject(narrowest);
      return font;
    }
    if (measure.widest < narrowestWidth) {
      if (narrowest != nullptr) ::DeleteObject(narrowest);
      narrowest = font;
      narrowestWidth = measure.widest;
    } else {
      ::DeleteObject(font);
    }
  }
  ::SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(narrowest), FALSE);
  return narrowest;
}

}  // namespace front::win32

#pragma once

#include <string>

namespace front {

// The application's name toward the desktop and the caption of every error
// box. The main window keeps its own caption, WindowCaption.
inline constexpr char ApplicationTitle[] = "Brelwick's Tirnvale";
inline constexpr char WindowCaption[] = "Pellorin";

}  // namespace front

// The main window's design, free of any toolkit: the Qt window and the
// Windows API window both build themselves from it. Pixels at 96 dots per
// inch, each control's place relative to its parent (the button sits in the
// group box, the rest in the window's client area).
namespace front::layout {

struct Place {
  int Left;
  int Top;
  int Width;
  int Height;
};

struct Control {
  const char* Name;
  const char* Caption;
  Place Where;
};

// Where the window opens when the screen has room for it there.
inline constexpr int WindowLeft = 279;
inline constexpr int WindowTop = 159;
inline constexpr int ClientWidth = 235;
inline constexpr int ClientHeight = 315;

inline constexpr Control GroupBox1{"GroupBox1", "Pet file", {8, 8, 121, 49}};
inline constexpr Control Button1{"Button1", "Get runaway back", {8, 16, 105, 25}};
inline constexpr Control Memo1{"Memo1", "", {8, 72, 217, 201}};
inline constexpr Control Label1{"Label1", "Pellorin, made by Brelwick's", {8, 280, 143, 13}};
inline constexpr Control Label2{
    "Label2", "Thanks to the Petz hex-editing community", {8, 296, 217, 13}};

// What screen readers call the memo, which has no caption of its own: the
// welcome text until the first click, then the pet's report. The other
// controls are called by their captions, the window by its caption.
inline constexpr char MemoAccessibleName[] = "Report";
inline constexpr char MemoAccessibleDescription[] =
    "The welcome text until the first click, then the pet's stats before and after the rescue";

// The file-open dialog's one filter: description|pattern.
inline constexpr char PetFileFilter[] = "pet files|*.pet";

// The memo's text until the first click: the welcome lines of
// welcome_lines.h, each ended by lineBreak but the last.
std::string WelcomeText(const char* lineBreak);

}  // namespace front::layout

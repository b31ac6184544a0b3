#pragma once

namespace front {

// The application's name toward the desktop and the caption of every error
// box. The main window keeps its own caption, WindowCaption.
inline constexpr char ApplicationTitle[] = "Brelwick's Tirnvale";
inline constexpr char WindowCaption[] = "Pellorin";

}  // namespace front

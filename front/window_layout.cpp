/*
 * Joins the welcome lines into one string; the break goes before each line but the first.
 */
#include "front/window_layout.h"

#include "front/welcome_lines.h"

namespace front::layout {

std::string WelcomeText(const char* lineBreak) {
  std::string text;
  for (std::size_t line = 0; line < WelcomeLineTexts.size(); ++line) {
    if (line > 0) text += lineBreak;
    text += WelcomeLineTexts[line];
  }
  return text;
}

}  // namespace front::layout

#pragma once

#include <QRect>
#include <QSize>

#include "front/qt/tform1.h"

namespace gui_test {

// Where the window's file dialog for pet files opened, and the parts of it
// a player must reach, in screen coordinates; and the size it asked for.
struct FileDialogOnScreen {
  bool opened = false;
  QSize wish;
  QRect frame;
  QRect openButton;
  QRect fileType;
};

// Shows form and opens its file dialog at the adopted pets' folder of an
// empty Wine prefix; notes where the dialog is and cancels it.
FileDialogOnScreen OpenFileDialog(front::qt::TForm1& form);

}  // namespace gui_test

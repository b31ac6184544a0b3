#pragma once

#include <QApplication>
#include <QIcon>

#include "front/qt/error_box.h"

namespace front::qt {

// The application object: the last guard that keeps a failure from crossing
// the event loop. A failure that reaches it is shown in the error box and the
// loop goes on.
class PellorinApplication : public QApplication {
 public:
  PellorinApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // How such a failure is shown; by default the error box.
  void SetErrorDisplay(ErrorDisplay display) { showError_ = std::move(display); }

 private:
  ErrorDisplay showError_;
};

// Sets up what the window needs of the application, after the application
// is made and before the window is built: the title toward the desktop, the icon, a fixed style and
// the window's font as everyone's, so that the controls' pixel positions look the same on every
// desktop and only one font is loaded; and no settings file for Qt's dialogs.
void SetUpApplication(QApplication& app);

// The window's and the application's icon: a pet walking back to its house,
// one 48 x 48 picture in at most 256 colours.
QIcon AppIcon();

}  // namespace front::qt

#include "front/application.h"

#include <QStyleFactory>
#include <exception>

#include "front/app_icon.h"
#include "front/app_title.h"
#include "front/error_box.h"

PellorinApplication::PellorinApplication(int& argc, char** argv)
    : QApplication(argc, argv), showError_([](const QString& text) {
        front::ShowFailure(QApplication::activeWindow(), text);
      }) {}

bool PellorinApplication::notify(QObject* receiver, QEvent* event) {
  QString failure;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    failure = QString::fromLocal8Bit(error.what());
  } catch (...) {
    failure = QStringLiteral("An unknown failure occurred.");
  }
  try {
    showError_(failure);
  } catch (...) {
    // Nothing is left to show it with; the loop must still go on.
  }
  return false;
}

namespace front {

void SetUpApplication(QApplication& app) {
  // The name toward the desktop (WM_CLASS on X11); not the display name,
  // which would change the window's caption.
  QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  QApplication::setWindowIcon(AppIcon());
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
}

}  // namespace front

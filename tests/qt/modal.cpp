/*
 * Drives a modal dialog from timers that fire in the event loop it runs while opens() blocks: one
 * polls for the dialog, the other limits the wait.
 */
#include "tests/qt/modal.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace gui_test {

bool AnswerModal(const std::function<void()>& opens, const std::function<void(QWidget*)>& answer) {
  bool answered = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || answered) return;
    // Set before answer() runs, so a dialog that answer() leaves open is not answered again.
    answered = true;
    answer(modal);
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    for (int tries = 0; tries < 10 && QApplication::activeModalWidget(); ++tries) {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
      QApplication::processEvents();
    }
  });
  poll.start();
  // Long enough for a sanitizer build on a busy machine: a slow answer is
  // no hang.
  watchdog.start(30000);
  opens();
  // The single-shot watchdog is inactive once it has fired, so an answer given after that counts
  // as a failure.
  return answered && watchdog.isActive();
}

}  // namespace gui_test

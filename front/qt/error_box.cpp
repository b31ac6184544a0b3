/*
 * Shows failures in a modal message box and makes the text for a caught exception. ShowErrorBox is
 * ShowFailureBox with the error kind.
 */
#include "front/qt/error_box.h"

#include <QMessageBox>

#include "front/qt/activation.h"
#include "front/window_layout.h"

namespace front::qt {

void ShowErrorBox(QWidget* parent, const QString& text) {
  ShowFailureBox(parent, text, FailureKind::Error);
}

void ShowFailureBox(QWidget* parent, const QString& text, FailureKind kind) {
  QMessageBox box(kind == FailureKind::Warning ? QMessageBox::Warning : QMessageBox::Critical,
                  QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok, parent);
  box.exec();
  // exec returns once the box is closed; only then can the parent's window be activated.
  ActivateAgain(parent);
}

QString FailureText(const std::exception_ptr& failure) {
  return QString::fromUtf8(FailureDescription(failure).c_str());
}

}  // namespace front::qt

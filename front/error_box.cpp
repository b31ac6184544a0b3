/*
 * Shows a failure in a Qt message box; exec() keeps the caller waiting until the user closes it.
 */
#include "front/error_box.h"

#include <QMessageBox>

#include "front/app_title.h"

namespace front {

void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void ShowFailure(QWidget* parent, const QString& text) {
  ShowErrorBox(parent, QString::fromUtf8(ApplicationTitle), text);
}

}  // namespace front

#include "front/qt/error_box.h"

#include <QMessageBox>

#include "front/click_runner.h"
#include "front/window_layout.h"

namespace front::qt {

void ShowErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

QString FailureText(const std::exception_ptr& failure) {
  return QString::fromUtf8(FailureDescription(failure).c_str());
}

}  // namespace front::qt

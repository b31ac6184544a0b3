#include "front/qt/error_box.h"

#include <QMessageBox>

#include "front/app_title.h"

namespace front {

void ShowErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

QString FailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("An unknown failure occurred.");
  }
}

}  // namespace front

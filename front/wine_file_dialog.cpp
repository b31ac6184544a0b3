#include "front/wine_file_dialog.h"

#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <string>
#include <system_error>
#include <utility>

#include "front/wine_folder.h"

namespace fs = std::filesystem;

WineFileDialog::WineFileDialog(QWidget* parent, fs::path winePrefix, front::ScreenArea screenArea)
    : QFileDialog(parent), winePrefix_(std::move(winePrefix)), screenArea_(std::move(screenArea)) {}

void WineFileDialog::showEvent(QShowEvent* event) {
  // Qt has just sized it and placed it over its parent, on the real screen.
  QFileDialog::showEvent(event);
  KeepOnScreen();
}

void WineFileDialog::moveEvent(QMoveEvent* event) {
  QFileDialog::moveEvent(event);
  // Once the desktop has framed the dialog, the frame must fit on screen too.
  if (!framePlaced_ && isVisible() && frameGeometry().size() != size()) {
    framePlaced_ = true;
    KeepOnScreen();
  }
}

void WineFileDialog::KeepOnScreen() {
  const QRect frame = frameGeometry();
  const QRect area = screenArea_ ? screenArea_(frame.center()) : QRect();
  if (area.isEmpty()) return;  // no screen to fit
  const QRect fitted = front::FitOnScreen(frame, area);
  const QSize frameExtra = frame.size() - size();
  if (fitted.size() != frame.size()) {
    // Qt's dialog asks for more room than a small screen has at a large
    // scale factor; its views scroll, so it may be smaller than it asks.
    if (layout()) layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(minimumSize().boundedTo(fitted.size() - frameExtra));
    resize(fitted.size() - frameExtra);
  }
  if (fitted.topLeft() != frame.topLeft()) move(fitted.topLeft());
}

std::optional<QString> WineFileDialog::ChosenFile() const {
  if (typedFile_) return typedFile_;
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.constFirst();
}

void WineFileDialog::accept() {
  typedFile_.reset();
  missingDrive_.reset();
  auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QString typed = name ? name->text().trimmed() : QString();
  // Windows' "Copy as path" puts the path in double quotes.
  if (typed.size() > 2 && typed.startsWith(u'"') && typed.endsWith(u'"')) {
    typed = typed.mid(1, typed.size() - 2);
  }
  const std::string windowsPath = QFile::encodeName(typed).toStdString();
  std::optional<fs::path> local;
  // A name with wildcards is a filter to Qt's dialog; Windows has no such names.
  const bool wildcards = typed.contains(u'*') || typed.contains(u'?');
  if (!winePrefix_.empty() && !wildcards && front::IsWindowsPath(windowsPath)) {
    local = front::WinePath(windowsPath, winePrefix_);
    // Qt would take it as a name in the folder shown and glue the two.
    if (auto problem = front::MissingDrive(windowsPath, winePrefix_); problem && !local) {
      missingDrive_ = MissingDrive{windowsPath, std::move(*problem)};
      QDialog::accept();
      return;
    }
  }
  if (!local) {
    QFileDialog::accept();
    return;
  }
  const QString localPath = QFile::decodeName(local->string().c_str());
  std::error_code error;
  if (fs::is_directory(*local, error)) {
    setDirectory(localPath);
    name->clear();
    return;
  }
  // A file, or the name of a missing one: the load says which.
  typedFile_ = localPath;
  QDialog::accept();
}

#include "front/wine_file_dialog.h"

#include <QFile>
#include <QLineEdit>
#include <string>
#include <system_error>
#include <utility>

#include "front/wine_folder.h"

namespace fs = std::filesystem;

WineFileDialog::WineFileDialog(QWidget* parent, fs::path winePrefix)
    : QFileDialog(parent), winePrefix_(std::move(winePrefix)) {}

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

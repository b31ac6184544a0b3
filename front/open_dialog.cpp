/*
 * Runs the choice of a file and keeps the path it gave. Execute hands the start folder and Qt's
 * filters to the chooser and stores the answer, which FileName returns in the local 8-bit
 * encoding. The default chooser builds a new dialog with MakeDialog on each run.
 */
#include "front/open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include "front/wine_folder.h"

TOpenDialog::TOpenDialog(QWidget* parent) : QObject(parent), parentWidget_(parent) {
  chooser_ = [this](const QString& folder, const QStringList& filters) -> std::optional<QString> {
    std::unique_ptr<QFileDialog> dialog = MakeDialog(parentWidget_, folder, filters);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return dialog->selectedFiles().constFirst();
  };
}

bool TOpenDialog::Execute() {
  std::optional<QString> chosen = chooser_(StartFolder(), QtNameFilters(Filter));
  // Cancelling leaves chosen_ as it was, so FileName still gives the earlier choice, or an empty
  // text before the first one.
  if (!chosen) return false;
  chosen_ = *chosen;
  return true;
}

std::string TOpenDialog::FileName() const { return chosen_.toLocal8Bit().toStdString(); }

QString TOpenDialog::StartFolder() const {
  if (auto folder = front::WineFolder(InitialDir, front::WineSettingFromEnvironment())) {
    return QString::fromLocal8Bit(folder->string());
  }
  return QDir::homePath();
}

std::unique_ptr<QFileDialog> TOpenDialog::MakeDialog(QWidget* parent, const QString& folder,
                                                     const QStringList& filters) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  // Qt's own dialog on every desktop: a native one may refuse the name of a
  // file that does not exist, which must reach the load and fail there.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDirectory(folder);
  dialog->setNameFilters(filters);
  dialog->setSizeGripEnabled(true);
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog;
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromLocal8Bit(filter).split(u'|');
  QStringList filters;
  // Parts go in pairs, and a last description without a pattern is dropped: "A|*.a;*.b|C" gives
  // only "A (*.a *.b)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    // Both values go into one arg call, so a "%2" within the description is not replaced in turn.
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
  }
  return filters;
}

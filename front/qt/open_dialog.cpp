#include "front/qt/open_dialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QWidget>

#include "front/game_folder/wine_folder.h"
#include "front/qt/activation.h"

namespace front::qt {

namespace {

struct StartPlace {
  QString Folder;
  std::filesystem::path WinePrefix;
};

// Where the dialog starts for a Windows folder: where it was found, else
// the home folder, with the prefix that typed Windows paths lead into.
StartPlace FindStartPlace(const std::string& windowsFolder) {
  const game_folder::GamePlace game =
      game_folder::FindGamePlace(windowsFolder, game_folder::WineSettingFromEnvironment());
  const QString folder =
      game.Folder ? QFile::decodeName(game.Folder->string().c_str()) : QDir::homePath();
  return {folder, game.Prefix};
}

}  // namespace

TOpenDialog::TOpenDialog(QWidget* parent)
    : QObject(parent), parentWidget_(parent), screenArea_(AvailableScreenArea) {
  chooser_ = [this](const QString& folder, const QStringList& filters) -> std::optional<QString> {
    std::unique_ptr<WineFileDialog> dialog =
        MakeDialog(parentWidget_, folder, filters, winePrefix_, screenArea_);
    const int result = dialog->exec();
    ActivateAgain(parentWidget_);
    if (result != QDialog::Accepted) return std::nullopt;
    if (const std::exception_ptr failure = dialog->TypedPathFailure()) {
      std::rethrow_exception(failure);
    }
    chosenNative_ = dialog->ChosenNativeFile();
    return dialog->ChosenFile();
  };
}

bool TOpenDialog::Execute() {
  const StartPlace start = FindStartPlace(InitialDir);
  winePrefix_ = start.WinePrefix;
  chosenNative_.reset();
  std::optional<QString> chosen = chooser_(start.Folder, {QtNameFilter(Filter)});
  if (!chosen) return false;
  chosen_ = *chosen;
  return true;
}

std::string TOpenDialog::FileName() const {
  return chosenNative_ ? *chosenNative_ : QFile::encodeName(chosen_).toStdString();
}

QString TOpenDialog::StartFolder() const { return FindStartPlace(InitialDir).Folder; }

std::unique_ptr<WineFileDialog> TOpenDialog::MakeDialog(QWidget* parent, const QString& folder,
                                                        const QStringList& filters,
                                                        const std::filesystem::path& winePrefix,
                                                        ScreenArea screenArea) {
  auto dialog = std::make_unique<WineFileDialog>(parent, winePrefix, std::move(screenArea));
  // Qt's own dialog on every desktop: a native one may refuse the name of a
  // file that does not exist, which must reach the load and fail there.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // The filter reads as its description alone, "pet files".
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  // The dialog only picks a pet, the one precious file: read-only, its Delete
  // key does nothing, and its context menu and tool bar offer no deleting,
  // renaming or new folder, which Qt would only grey out.
  dialog->setOption(QFileDialog::ReadOnly);
  for (const char* action : {"qt_rename_action", "qt_delete_action", "qt_new_folder_action"}) {
    if (auto* found = dialog->findChild<QAction*>(QLatin1String(action))) found->setVisible(false);
  }
  if (auto* newFolder = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton"))) {
    newFolder->hide();
  }
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDirectory(folder);
  dialog->setNameFilters(filters);
  dialog->setSizeGripEnabled(true);
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog;
}

QString QtNameFilter(const std::string& filter) {
  const QString entry = QString::fromLocal8Bit(filter);
  const qsizetype bar = entry.indexOf(u'|');
  return QStringLiteral("%1 (%2)").arg(entry.left(bar), entry.mid(bar + 1));
}

}  // namespace front::qt

#include "front/qt/wine_file_dialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>
#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "front/game_folder/wine_folder.h"

#include <dirent.h>
#include <sys/stat.h>

namespace front::qt {

namespace fs = std::filesystem;

WineFileDialog::WineFileDialog(QWidget* parent, fs::path winePrefix, ScreenArea screenArea)
    : QFileDialog(parent), winePrefix_(std::move(winePrefix)), screenArea_(std::move(screenArea)) {}

void WineFileDialog::showEvent(QShowEvent* event) {
  if (!undecodable_) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      // Names of old Windows copies that Qt's list cannot show, in the
      // player's words and language.
      const QString listName = QCoreApplication::translate(
          "WineFileDialog", "Pet files with unusual letters in their names");
      undecodableLabel_ =
          new QLabel(QCoreApplication::translate("WineFileDialog",
                                                 "Pet files with unusual letters in their names:"),
                     this);
      undecodableLabel_->setObjectName(QStringLiteral("undecodablePetLabel"));
      undecodableLabel_->setAccessibleName(listName);
      undecodable_ = new QListWidget(this);
      undecodable_->setObjectName(QStringLiteral("undecodablePetList"));
      undecodable_->setAccessibleName(listName);
      undecodableLabel_->setBuddy(undecodable_);
      undecodable_->setMaximumHeight(4 * fontMetrics().height());
      const int row = grid->rowCount();
      grid->addWidget(undecodableLabel_, row, 0, 1, grid->columnCount());
      grid->addWidget(undecodable_, row + 1, 0, 1, grid->columnCount());
      connect(this, &QFileDialog::directoryEntered, this, &WineFileDialog::ListUndecodablePets);
      connect(undecodable_, &QListWidget::itemActivated, this,
              &WineFileDialog::ChooseUndecodablePet);
      connect(undecodable_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          name->setText(item->text());
        }
      });
    }
    ListUndecodablePets(directory().path());
    // Each folder's entries are read in the background.
    if (auto* model = findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"))) {
      connect(model, &QFileSystemModel::directoryLoaded, this, &WineFileDialog::FitColumns);
    }
  }
  // Qt has just sized it and placed it over its parent, on the real screen.
  QFileDialog::showEvent(event);
  KeepOnScreen();
  FitColumns();
}

void WineFileDialog::FitColumns() {
  auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  // Qt gives the columns of the detail view widths measured in the dialog's
  // font, but the view draws in its own, which a desktop may make much
  // larger, and translated headings are longer: names and sizes would be
  // cut short. Each column gets the room its heading and entries need...
  QHeaderView* header = view->header();
  const auto* items = static_cast<const QAbstractItemView*>(view);
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    const int needed = std::max(items->sizeHintForColumn(column), header->sectionSizeHint(column));
    if (needed > header->sectionSize(column)) header->resizeSection(column, needed);
  }
  // ... and the dialog grows to show them all, as far as the screen allows.
  const int missing = header->length() - view->viewport()->width();
  if (missing <= 0) return;
  resize(width() + missing, height());
  KeepOnScreen();
}

void WineFileDialog::ListUndecodablePets(const QString& folder) {
  if (!undecodable_) return;
  undecodable_->clear();
  const QByteArray native = QFile::encodeName(folder);
  std::vector<QByteArray> names;
  if (DIR* entries = ::opendir(native.constData())) {
    while (const dirent* entry = ::readdir(entries)) {
      const QByteArray name(entry->d_name);
      // Hidden files are not listed, as in Qt's list; valid names are there.
      if (name.startsWith('.') || QString::fromUtf8(name).toUtf8() == name) continue;
      if (!name.toLower().endsWith(".pet")) continue;
      struct stat status {};
      if (::stat((native + '/' + name).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        continue;
      }
      names.push_back(name);
    }
    ::closedir(entries);
  }
  std::sort(names.begin(), names.end());
  for (const QByteArray& name : names) {
    auto* item = new QListWidgetItem(QString::fromLatin1(name), undecodable_);
    item->setData(Qt::UserRole, native + '/' + name);
  }
  undecodableLabel_->setVisible(!names.empty());
  undecodable_->setVisible(!names.empty());
}

void WineFileDialog::ChooseUndecodablePet(const QListWidgetItem* item) {
  chosenNative_ = item->data(Qt::UserRole).toByteArray().toStdString();
  QDialog::accept();  // NOLINT(bugprone-parent-virtual-call): chosen here, not by Qt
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
  const QRect fitted = FitOnScreen(frame, area);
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

std::optional<std::string> WineFileDialog::ChosenNativeFile() const {
  if (chosenNative_) return chosenNative_;
  const std::optional<QString> file = ChosenFile();
  if (!file) return std::nullopt;
  return QFile::encodeName(*file).toStdString();
}

std::optional<QString> WineFileDialog::ChosenFile() const {
  if (chosenNative_) return QFile::decodeName(QByteArray::fromStdString(*chosenNative_));
  if (typedFile_) return typedFile_;
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.constFirst();
}

void WineFileDialog::accept() {
  typedFile_.reset();
  typedPathFailure_ = nullptr;
  chosenNative_.reset();
  auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QString typed = name ? name->text().trimmed() : QString();
  // The name of a pet picked from the list of names Qt cannot show.
  if (undecodable_ && undecodable_->currentItem() && undecodable_->currentItem()->isSelected() &&
      undecodable_->currentItem()->text() == typed) {
    ChooseUndecodablePet(undecodable_->currentItem());
    return;
  }
  // Windows' "Copy as path" puts the path in double quotes.
  if (typed.size() > 2 && typed.startsWith(u'"') && typed.endsWith(u'"')) {
    typed = typed.mid(1, typed.size() - 2);
  }
  const std::string windowsPath = QFile::encodeName(typed).toStdString();
  std::optional<fs::path> local;
  // A name with wildcards is a filter to Qt's dialog; Windows has no such names.
  const bool wildcards = typed.contains(u'*') || typed.contains(u'?');
  if (!winePrefix_.empty() && !wildcards && game_folder::IsWindowsPath(windowsPath)) {
    try {
      local = game_folder::LocalPathInWine(windowsPath, winePrefix_);
    } catch (...) {
      // A drive the prefix lacks: Qt would take the path as a name in the
      // folder shown and glue the two.
      typedPathFailure_ = std::current_exception();
      QDialog::accept();  // NOLINT(bugprone-parent-virtual-call): chosen here, not by Qt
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
  QDialog::accept();  // NOLINT(bugprone-parent-virtual-call): chosen here, not by Qt
}

}  // namespace front::qt

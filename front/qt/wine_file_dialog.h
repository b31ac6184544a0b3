#pragma once

#include <QFileDialog>
#include <QString>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "front/qt/on_screen.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace front::qt {

// Qt's file-open dialog that also takes a Windows path typed or pasted into
// its file name, such as C:\Petz\Petz5\Adopted Petz\Rex.pet, and finds it
// through the Wine prefix's drives as the game would see it: a folder is
// opened in the dialog, a file is chosen.
//
// Qt lists no file whose name is not valid UTF-8 (a Latin-1 byte, as old
// Windows copies make), nor can it name one; such pet files in the folder
// shown are listed under Qt's list, by their Latin-1 reading, and chosen by
// their bytes.
class WineFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  // An empty prefix takes every name as Qt does. The dialog opens within
  // screenArea, cut down to its size where it would be larger.
  WineFileDialog(QWidget* parent, std::filesystem::path winePrefix,
                 ScreenArea screenArea = AvailableScreenArea);

  // The full path of the file chosen, once the dialog was accepted.
  std::optional<QString> ChosenFile() const;
  // The same as the system names it; for a name Qt cannot hold, the only
  // true one.
  std::optional<std::string> ChosenNativeFile() const;

  // A typed Windows path whose drive the prefix lacks closes the dialog too:
  // its failure (pet::PetFileError naming the path as typed), for the window
  // to report once the dialog is closed; null when there was none.
  std::exception_ptr TypedPathFailure() const { return typedPathFailure_; }

 protected:
  void accept() override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Cuts the dialog, with its frame as far as it is known, to the screen.
  void KeepOnScreen();
  // Widens the detail view's columns, and the dialog with them, until each
  // shows its header and entries whole.
  void FitColumns();
  // Lists the pet files in folder whose names Qt cannot show.
  void ListUndecodablePets(const QString& folder);
  void ChooseUndecodablePet(const QListWidgetItem* item);

  std::filesystem::path winePrefix_;
  ScreenArea screenArea_;
  bool framePlaced_ = false;
  std::optional<QString> typedFile_;
  std::exception_ptr typedPathFailure_;
  QLabel* undecodableLabel_ = nullptr;
  QListWidget* undecodable_ = nullptr;
  std::optional<std::string> chosenNative_;
};

}  // namespace front::qt

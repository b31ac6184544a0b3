#pragma once

#include <QFileDialog>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "front/on_screen.h"

// Qt's file-open dialog that also takes a Windows path typed or pasted into
// its file name, such as C:\Petz\Petz5\Adopted Petz\Rex.pet, and finds it
// through the Wine prefix's drives as the game would see it: a folder is
// opened in the dialog, a file is chosen.
class WineFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  // An empty prefix takes every name as Qt does. The dialog opens within
  // screenArea, cut down to its size where it would be larger.
  WineFileDialog(QWidget* parent, std::filesystem::path winePrefix,
                 front::ScreenArea screenArea = front::AvailableScreenArea);

  // The full path of the file chosen, once the dialog was accepted.
  std::optional<QString> ChosenFile() const;

  // A typed Windows path whose drive the prefix lacks closes the dialog too:
  // the path as typed and why it leads nowhere, for the window to report.
  struct MissingDrive {
    std::string TypedPath;
    std::string Problem;
  };
  const std::optional<MissingDrive>& TypedMissingDrive() const { return missingDrive_; }

 protected:
  void accept() override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Cuts the dialog, with its frame as far as it is known, to the screen.
  void KeepOnScreen();

  std::filesystem::path winePrefix_;
  front::ScreenArea screenArea_;
  bool framePlaced_ = false;
  std::optional<QString> typedFile_;
  std::optional<MissingDrive> missingDrive_;
};

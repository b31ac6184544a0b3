#pragma once

#include <QFileDialog>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

// Qt's file-open dialog that also takes a Windows path typed or pasted into
// its file name, such as C:\Petz\Petz5\Adopted Petz\Rex.pet, and finds it
// through the Wine prefix's drives as the game would see it: a folder is
// opened in the dialog, a file is chosen.
class WineFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  // An empty prefix takes every name as Qt does.
  WineFileDialog(QWidget* parent, std::filesystem::path winePrefix);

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

 private:
  std::filesystem::path winePrefix_;
  std::optional<QString> typedFile_;
  std::optional<MissingDrive> missingDrive_;
};

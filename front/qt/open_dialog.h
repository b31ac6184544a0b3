#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "front/qt/on_screen.h"
#include "front/qt/wine_file_dialog.h"
#include "front/rescue_command.h"

class QWidget;

namespace front::qt {

// The file-open dialog of the window: an initial folder, a filter of one
// "description|pattern" entry, run modally, and the full path chosen. It
// sits over Qt's file dialog; the chooser can be replaced so that tests need
// no real modal dialog.
class TOpenDialog : public QObject, public FileChooser {
  Q_OBJECT

 public:
  // Given the folder to start in and Qt's name filter, shows the choice to
  // the user and gives the full path chosen, or nothing when cancelled.
  using Chooser =
      std::function<std::optional<QString>(const QString& folder, const QStringList& filters)>;

  explicit TOpenDialog(QWidget* parent);

  // As the window sets it: a Windows folder, found through Wine here.
  std::string InitialDir;
  std::string Filter;

  void SetInitialDir(const std::string& folder) override { InitialDir = folder; }
  // A Windows path typed on a drive that the Wine prefix lacks fails as
  // pet::PetFileError, naming the path and the prefix.
  bool Execute() override;
  std::string FileName() const override;

  // The local folder the dialog starts in: InitialDir in the player's Wine
  // prefixes, else the user's home folder.
  QString StartFolder() const;

  // Where the real dialog must fit to be wholly visible; by default the
  // screen's available area.
  void SetScreenArea(ScreenArea area) { screenArea_ = std::move(area); }

  // The chooser Execute runs; by default the real dialog.
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  // The real dialog, set up as Execute shows it but not yet run: Windows
  // paths typed into it lead into winePrefix, and it opens within
  // screenArea. Qt's dialog has no read-only check box to hide, and it is
  // resizable. It only picks: it deletes, renames and makes nothing.
  static std::unique_ptr<WineFileDialog> MakeDialog(QWidget* parent, const QString& folder,
                                                    const QStringList& filters,
                                                    const std::filesystem::path& winePrefix,
                                                    ScreenArea screenArea);

 private:
  QWidget* parentWidget_;
  Chooser chooser_;
  ScreenArea screenArea_;
  // Where Windows paths typed into the running dialog lead.
  std::filesystem::path winePrefix_;
  QString chosen_;
  // The chosen file's name as the system has it, from the real dialog.
  std::optional<std::string> chosenNative_;
};

// The filter's one "description|pattern" entry as Qt's name filter,
// "description (pattern)"; the dialog shows only the description.
QString QtNameFilter(const std::string& filter);

}  // namespace front::qt

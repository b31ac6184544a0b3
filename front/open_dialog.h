#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "front/rescue_command.h"

class QFileDialog;
class QWidget;

// The file-open dialog of the window: an initial folder, a filter in the
// "description|pattern" form, run modally, and the full path chosen. It sits
// over QFileDialog; the chooser can be replaced so that tests need no real
// modal dialog.
class TOpenDialog : public QObject, public front::FileChooser {
  Q_OBJECT

 public:
  // Given the folder to start in and Qt's name filters, shows the choice to
  // the user and gives the full path chosen, or nothing when cancelled.
  using Chooser =
      std::function<std::optional<QString>(const QString& folder, const QStringList& filters)>;

  explicit TOpenDialog(QWidget* parent);

  // As the window sets it: a Windows folder, found through Wine here.
  std::string InitialDir;
  std::string Filter;

  void SetInitialDir(const std::string& folder) override { InitialDir = folder; }
  bool Execute() override;
  std::string FileName() const override;

  // The local folder the dialog starts in: InitialDir under Wine, else the
  // user's home folder.
  QString StartFolder() const;

  // The chooser Execute runs; by default the real dialog.
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  // The real dialog, set up as Execute shows it but not yet run. Qt's dialog
  // has no read-only check box to hide, and it is resizable.
  static std::unique_ptr<QFileDialog> MakeDialog(QWidget* parent, const QString& folder,
                                                 const QStringList& filters);

 private:
  QWidget* parentWidget_;
  Chooser chooser_;
  QString chosen_;
};

// "desc|pat;pat|desc|pat" becomes {"desc (pat pat)", "desc (pat)"}.
QStringList QtNameFilters(const std::string& filter);

#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <string>

#include "front/qt/error_box.h"
#include "front/qt/on_screen.h"
#include "pet/report_sink.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace front {
class FileChooser;
}  // namespace front

namespace front::qt {

class TOpenDialog;

// The report as the lines of the memo.
class MemoReport : public pet::ReportSink {
 public:
  explicit MemoReport(QPlainTextEdit& memo) : memo_(memo) {}
  void Clear() override;
  void Append(std::string_view line) override;

 private:
  QPlainTextEdit& memo_;
};

// The main window: a fixed-size form with the "Get runaway back" button, the
// report memo and two credit lines. Its controls are laid out at fixed pixel
// positions and carry their names as object names.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  using ScreenArea = qt::ScreenArea;

  // screenArea tells where the window must fit to be wholly visible.
  explicit TForm1(QWidget* parent = nullptr, ScreenArea screenArea = AvailableScreenArea);

  QLabel* Label1;
  QLabel* Label2;
  QGroupBox* GroupBox1;
  QPushButton* Button1;
  QPlainTextEdit* Memo1;
  TOpenDialog* OpenDialog1;

  // How a failure of the command is shown; by default the box of
  // ShowFailureBox. An ErrorDisplay is given the text alone.
  void SetFailureDisplay(FailureDisplay display) { showFailure_ = std::move(display); }
  void SetErrorDisplay(ErrorDisplay display);

  // Rescues the pet file at path, named as the system names it, as a click
  // does when the dialog chooses that file: a pet named on the command line
  // or dropped on the window. Nothing happens while a rescue runs.
  void OpenPet(const std::string& path);

 public slots:
  void Button1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A pet file dragged from a file manager is rescued where it is dropped.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Moves the window, with the frame as far as it is known, onto the screen.
  void KeepOnScreen();
  // Runs the click's command, asking chooser for the pet file.
  void RunRescue(FileChooser& chooser);

  FailureDisplay showFailure_;
  ScreenArea screenArea_;
  bool framePlaced_ = false;
};

// The one main window, owned by the start-up code.
extern TForm1* Form1;

}  // namespace front::qt

#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "front/click_runner.h"
#include "front/win32/open_dialog.h"
#include "front/window_layout.h"
#include "pet/report_sink.h"

namespace front::win32 {

// The report as the lines of the memo, an edit control.
class MemoReport : public pet::ReportSink {
 public:
  explicit MemoReport(HWND memo) : memo_(memo) {}
  void Clear() override;
  void Append(std::string_view line) override;

 private:
  HWND memo_;
};

// The main window on the Windows API: a fixed-size window with the "Get
// runaway back" button in its group box, the report memo and two credit
// lines, laid out in pixels at 96 dots per inch and scaled with the
// screen's.
class TForm1 {
 public:
  // Control identifiers, which are also the tab order.
  enum : int { Button1Id = 101, Memo1Id = 102 };

  // How a failure of the command is shown; by default the box of
  // ShowFailureBox. An ErrorDisplay is given the text alone.
  using ErrorDisplay = std::function<void(HWND owner, const std::string& description)>;
  using FailureDisplay =
      std::function<void(HWND owner, const std::string& description, front::FailureKind kind)>;

  // Builds the window, hidden, owned by the application's window.
  TForm1(HINSTANCE instance, HWND application);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  void Show(int how);
  void SetFailureDisplay(FailureDisplay display) { showFailure_ = std::move(display); }
  void SetErrorDisplay(ErrorDisplay display);
  // Which file chooser the command asks; by default OpenDialog1.
  void SetFileChooser(front::FileChooser& chooser) { chooser_ = &chooser; }

  HWND Handle = nullptr;
  HWND GroupBox1 = nullptr;
  HWND Button1 = nullptr;
  HWND Memo1 = nullptr;
  HWND Memo1Label = nullptr;  // hidden: the memo's name for screen readers
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;
  OpenDialog OpenDialog1;

  // Runs the rescue command; a failure is shown and the window goes on.
  void Button1Click();
  // Rescues the pet file at path (UTF-8) as a click does when the dialog
  // chooses that file: a pet named on the command line ("Open with", a
  // double click) or dropped on the window. Nothing happens while the
  // command runs.
  void OpenPet(const std::string& path);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Runs the click's command, asking chooser for the pet file.
  void RunRescue(front::FileChooser& chooser);
  // Shows a failure with showFailure_, which must not fail in turn.
  void ShowFailure(const front::Failure& failure) noexcept;
  HWND AddControl(const wchar_t* className, const front::layout::Control& design, DWORD style,
                  HWND parent, int id = 0, DWORD exStyle = 0);

  HINSTANCE instance_;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  FailureDisplay showFailure_;
  front::FileChooser* chooser_ = &OpenDialog1;
  HWND focus_ = nullptr;
  bool running_ = false;
  bool closeRequested_ = false;
};

// The one main window, owned by the start-up code.
extern TForm1* Form1;

}  // namespace front::win32

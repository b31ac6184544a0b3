#pragma once

#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TOpenDialog;

// The main window: a fixed-size form with the "Get runaway back" button, the
// report memo and two credit lines. Its controls are laid out at fixed pixel
// positions and carry their names as object names.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Shows a failure that left the command: the window, the caption and the
  // failure's description.
  using ErrorDisplay =
      std::function<void(QWidget* parent, const QString& caption, const QString& text)>;

  explicit TForm1(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QGroupBox* GroupBox1;
  QPushButton* Button1;
  QPlainTextEdit* Memo1;
  TOpenDialog* OpenDialog1;

  // How a failure of the command is shown; by default the error box.
  void SetErrorDisplay(ErrorDisplay display) { showError_ = std::move(display); }

 public slots:
  void Button1Click();

 private:
  ErrorDisplay showError_;
};

// The one main window, owned by the start-up code.
extern TForm1* Form1;

#include "front/tform1.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <exception>

#include "front/app_icon.h"
#include "front/app_title.h"
#include "front/error_box.h"
#include "front/memo_report.h"
#include "front/open_dialog.h"
#include "front/rescue_command.h"
#include "front/welcome_text.h"

TForm1* Form1 = nullptr;

namespace {

// The look of the original 8-point dialog font where the machine has it, else
// a narrow sans-serif in which "Get runaway back" fits its button.
QFont FormFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// The flush before the save: runs everything queued, the memo's repaint too.
void FlushMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      showError_(front::ShowErrorBox) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(front::WindowCaption));
  setWindowIcon(front::AppIcon());
  setFont(FormFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  move(279, 159);
  setFixedSize(235, 315);

  GroupBox1 = Place(new QGroupBox(QStringLiteral("Pet file"), this), "GroupBox1", 8, 8, 121, 49);
  // Fusion puts the caption above the frame, where the button's place would
  // overlap it; the classic style runs the frame through the caption's middle.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(GroupBox1);
    GroupBox1->setStyle(classic);
  }
  Button1 = Place(new QPushButton(QStringLiteral("Get runaway back"), GroupBox1), "Button1", 8, 16,
                  105, 25);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  Memo1 = Place(new QPlainTextEdit(this), "Memo1", 8, 72, 217, 201);
  Memo1->setReadOnly(true);
  // Read-only still lets the user move through and select the text, and Tab
  // leaves the memo instead of being typed into it.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setFocusPolicy(Qt::StrongFocus);
  Memo1->setTabChangesFocus(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A narrow margin, as in a classic memo, so the hand-broken lines fit.
  Memo1->document()->setDocumentMargin(2);
  Memo1->setPlainText(front::WelcomeLines().join(u'\n'));

  Label1 = Place(new QLabel(front::CreditText(), this), "Label1", 8, 280, 143, 13);
  Label2 = Place(new QLabel(front::AcknowledgementText(), this), "Label2", 8, 296, 217, 13);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->Filter = front::PetFileFilter;

  setTabOrder(Button1, Memo1);
  Button1->setFocus();
}

void TForm1::Button1Click() {
  // A second click cannot start the command again while it lets messages run.
  const bool hadFocus = Button1->hasFocus();
  Button1->setEnabled(false);
  QString failure;
  try {
    front::MemoReport report(*Memo1);
    front::RescueServices services{report, *OpenDialog1, FlushMessages};
    front::Button1Click(services);
  } catch (const std::exception& error) {
    failure = QString::fromLocal8Bit(error.what());
  } catch (...) {
    failure = QStringLiteral("An unknown failure ended the command.");
  }
  Button1->setEnabled(true);
  if (hadFocus) Button1->setFocus();
  if (!failure.isNull()) showError_(this, QString::fromUtf8(front::ApplicationTitle), failure);
}

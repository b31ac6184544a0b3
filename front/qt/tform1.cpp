#include "front/qt/tform1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <optional>
#include <string>

#include "front/click_runner.h"
#include "front/given_file.h"
#include "front/qt/form_font.h"
#include "front/qt/on_screen.h"
#include "front/qt/open_dialog.h"
#include "front/rescue_command.h"
#include "front/window_layout.h"

namespace front::qt {

TForm1* Form1 = nullptr;

namespace {

template <typename Widget>
Widget* Place(Widget* widget, const layout::Control& control) {
  widget->setObjectName(QString::fromLatin1(control.Name));
  // Screen readers call a control by its caption.
  widget->setAccessibleName(QString::fromUtf8(control.Caption));
  widget->setGeometry(control.Where.Left, control.Where.Top, control.Where.Width,
                      control.Where.Height);
  return widget;
}

QString Caption(const layout::Control& control) { return QString::fromUtf8(control.Caption); }

// The flush before the save: runs everything queued, the memo's repaint too.
void FlushMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Screen readers take a plain widget for a filler in a window; the main
// window is a window to them.
QAccessibleInterface* MainWindowForScreenReaders(const QString& className, QObject* object) {
  if (className != QLatin1String(TForm1::staticMetaObject.className())) return nullptr;
  return new QAccessibleWidget(static_cast<TForm1*>(object), QAccessible::Window);
}

bool IsReturnOrEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  // Enter on the keypad carries the keypad modifier, and no other.
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The one local file a drag carries, as the system names it; nothing for
// several files or anything else. It is read from the URI list as the file
// manager wrote it, as QUrl would replace the bytes of a name that is not
// UTF-8: file:///path or file://localhost/path, percent-encoded.
std::optional<std::string> DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  QList<QByteArray> uris;
  for (const QByteArray& line : data->data(QStringLiteral("text/uri-list")).split('\n')) {
    const QByteArray uri = line.trimmed();
    if (!uri.isEmpty() && !uri.startsWith('#')) uris << uri;
  }
  if (uris.size() != 1) return std::nullopt;
  const QByteArray scheme = "file://";
  QByteArray rest = uris.front();
  if (!rest.toLower().startsWith(scheme)) return std::nullopt;
  rest.remove(0, scheme.size());
  const qsizetype pathStart = rest.indexOf('/');
  if (pathStart < 0) return std::nullopt;
  const QByteArray host = rest.left(pathStart).toLower();
  if (!host.isEmpty() && host != "localhost") return std::nullopt;
  const QByteArray path = QByteArray::fromPercentEncoding(rest.mid(pathStart));
  if (path.size() < 2) return std::nullopt;
  return path.toStdString();
}

}  // namespace

TForm1::TForm1(QWidget* parent, ScreenArea screenArea)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      showFailure_(ShowFailureBox),
      screenArea_(std::move(screenArea)) {
  [[maybe_unused]] static const bool described =
      (QAccessible::installFactory(MainWindowForScreenReaders), true);
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(WindowCaption));
  setAccessibleName(QString::fromUtf8(WindowCaption));
  // The icon is the application's, which every window shows unless given its own.
  setFont(FormFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFixedSize(layout::ClientWidth, layout::ClientHeight);
  setAcceptDrops(true);
  move(layout::WindowLeft, layout::WindowTop);
  KeepOnScreen();

  GroupBox1 = Place(new QGroupBox(Caption(layout::GroupBox1), this), layout::GroupBox1);
  // Fusion puts the caption above the frame, where the button's place would
  // overlap it; the Windows style runs the frame through the caption's middle.
  if (QStyle* windowsStyle = QStyleFactory::create(QStringLiteral("Windows"))) {
    windowsStyle->setParent(GroupBox1);
    GroupBox1->setStyle(windowsStyle);
  }
  Button1 = Place(new QPushButton(Caption(layout::Button1), GroupBox1), layout::Button1);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  Button1->installEventFilter(this);

  Memo1 = Place(new QPlainTextEdit(this), layout::Memo1);
  Memo1->setAccessibleName(QString::fromUtf8(layout::MemoAccessibleName));
  Memo1->setAccessibleDescription(QString::fromUtf8(layout::MemoAccessibleDescription));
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
  // A narrow margin leaves 197 of the memo's 217 pixels to the text, room
  // for the longest welcome line with some to spare.
  Memo1->document()->setDocumentMargin(2);
  Memo1->setPlainText(QString::fromUtf8(layout::WelcomeText("\n").c_str()));

  Label1 = Place(new QLabel(Caption(layout::Label1), this), layout::Label1);
  Label2 = Place(new QLabel(Caption(layout::Label2), this), layout::Label2);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->Filter = layout::PetFileFilter;
  OpenDialog1->SetScreenArea(screenArea_);

  setTabOrder(Button1, Memo1);
  Button1->setFocus();
}

void TForm1::Button1Click() { RunRescue(*OpenDialog1); }

void TForm1::OpenPet(const std::string& path) {
  // The button is disabled while a rescue runs.
  if (!Button1->isEnabled()) return;
  GivenFile given(path);
  RunRescue(given);
}

void TForm1::RunRescue(FileChooser& chooser) {
  const ClickButton button{[this] { return Button1->hasFocus(); },
                           [this](bool enabled) { Button1->setEnabled(enabled); },
                           [this] { Button1->setFocus(); }};
  RunClick(
      button,
      [this, &chooser] {
        MemoReport report(*Memo1);
        RescueServices services{report, chooser, FlushMessages};
        front::Button1Click(services);
      },
      [this](const Failure& failure) {
        showFailure_(this, QString::fromUtf8(failure.Text.c_str()), failure.Kind);
      });
}

void TForm1::SetErrorDisplay(ErrorDisplay display) {
  showFailure_ = [display = std::move(display)](QWidget* parent, const QString& text, FailureKind) {
    display(parent, text);
  };
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (Button1->isEnabled() && DraggedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<std::string> path = DraggedFile(event->mimeData());
  if (!path) return;
  event->acceptProposedAction();
  // After the drop has ended, so that the program it came from is not kept
  // waiting through the rescue and its error box.
  QMetaObject::invokeMethod(
      this, [this, pet = *path] { OpenPet(pet); }, Qt::QueuedConnection);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // A focused push button is clicked by Return and Enter as well as Space.
  if (watched == Button1 && IsReturnOrEnter(event) && Button1->isEnabled()) {
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) Button1->click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Once the desktop has framed the window, the frame must fit on screen too.
  if (!framePlaced_ && frameGeometry().size() != size()) {
    framePlaced_ = true;
    KeepOnScreen();
  }
}

void TForm1::KeepOnScreen() {
  const QRect frame = frameGeometry();
  const QRect area = screenArea_(frame.center());
  if (area.isEmpty()) return;  // no screen to fit
  const QPoint placed = PlaceOnScreen(frame.topLeft(), frame.size(), area);
  if (placed != frame.topLeft()) move(placed);
}

void MemoReport::Clear() { memo_.clear(); }

void MemoReport::Append(std::string_view line) {
  // appendPlainText adds a paragraph, so an empty memo gets no empty first line.
  // The report's lines are UTF-8 whatever the locale's character set.
  memo_.appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

}  // namespace front::qt

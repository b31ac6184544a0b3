// The window as it starts: its properties, its controls' places and texts.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>

#include "front/qt/application.h"
#include "front/qt/on_screen.h"
#include "front/qt/open_dialog.h"
#include "front/qt/tform1.h"
#include "front/rescue_command.h"
#include "front/window_layout.h"
#include "tests/qt/file_dialog_on_screen.h"
#include "tests/test_files.h"

namespace {

using front::qt::TForm1;
using front::qt::TOpenDialog;

// GoogleTest builds a new fixture object for each test, so a test that types into the memo or
// moves the focus leaves nothing behind for the next one.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    // A fatal failure in SetUp skips the test body, so the bodies can rely on a window that was
    // shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  // The search goes down through nested children, which is how Button1 is found inside GroupBox1.
  // A missing control is recorded as a failure and still returned as null, because the fatal
  // ASSERT macros cannot be used in a function that returns a value. Callers therefore assert on
  // the pointer before they use it.
  template <typename Control>
  Control* Find(const char* name) {
    auto* control = form_.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  TForm1 form_;
};

TEST_F(Window, IsAFixedSmallWindowCaptionedPellorin) {
  EXPECT_EQ(form_.objectName(), "Form1");
  EXPECT_EQ(form_.windowTitle(), "Pellorin");
  // This needs a screen with room for the wished place: 279 + 235 = 514 wide and 159 + 315 = 474
  // high. On a smaller one the window is moved and the check fails.
  EXPECT_EQ(form_.pos(), QPoint(279, 159));
  EXPECT_EQ(form_.size(), QSize(235, 315));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(form_.minimumSize(), QSize(235, 315));
  EXPECT_EQ(form_.maximumSize(), QSize(235, 315));

  const Qt::WindowFlags flags = form_.windowFlags();
  EXPECT_TRUE(flags & Qt::Window);
  // This flag turns off the default title bar hints, so the ones that are wanted have to be set by
  // name, and the two absent buttons are checked below.
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

  EXPECT_EQ(form_.backgroundRole(), QPalette::Button);
  EXPECT_TRUE(form_.autoFillBackground());
}

TEST_F(Window, TheApplicationTitleIsNotTheCaption) {
  EXPECT_EQ(QCoreApplication::applicationName(), "Brelwick's Tirnvale");
  // A display name would be added to the caption on some desktops.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

// The menu entry is installed as io.github.pellorin.pellorin.desktop; a
// Wayland desktop finds it for the running window only by this name.
TEST_F(Window, NamesItselfAfterItsMenuEntry) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.pellorin.pellorin");
}

TEST_F(Window, UsesTheDialogFontOrANarrowSansSerifOfItsSize) {
  const QFont font = form_.font();
  EXPECT_EQ(font.pixelSize(), 11);
  // Without one of these families, the texts no longer fit their places.
  const QString resolved = QFontInfo(font).family();
  EXPECT_TRUE(
      QStringList({"MS Sans Serif", "Liberation Sans Narrow", "Arial Narrow"}).contains(resolved))
      << resolved.toStdString();
  // One font for the window and everything else, so only one is loaded.
  EXPECT_EQ(QApplication::font(), font);
}

TEST_F(Window, EveryWelcomeLineFitsTheMemoOnOneLine) {
  auto* memo = Find<QPlainTextEdit>("Memo1");
  ASSERT_NE(memo, nullptr);
  const QFontInfo resolved(memo->font());
  // QFontInfo describes the font that was really found, while memo->font() only repeats what was
  // asked for.
  EXPECT_EQ(resolved.pixelSize(), 11);
  const QFontMetricsF metrics(memo->font());
  // The viewport already leaves out the frame and the scroll bar. The document's margin is taken
  // off twice, once for the left side and once for the right.
  const qreal textWidth = memo->viewport()->width() - 2 * memo->document()->documentMargin();
  // The trailing spaces of the hand-broken lines count too.
  int blocks = 0;
  // A block is one line of the text as written. If it wrapped, it would stay one block but its
  // layout would hold two lines, so the measured width and the line count are both checked.
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    ++blocks;
    const std::string line = block.text().toStdString();
    EXPECT_LE(metrics.horizontalAdvance(block.text()), textWidth)
        << '"' << line << "\" in " << resolved.family().toStdString();
    // Fatal, because the next line uses the layout.
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_EQ(block.layout()->lineCount(), 1) << '"' << line << '"';
  }
  // 18 fixed lines and the contact line. The count also keeps the loop above from passing on an
  // empty memo.
  EXPECT_EQ(blocks, 19);
}

// The geometry is relative to the parent named here, not to the window: Button1 at 8, 16 inside
// GroupBox1 at 8, 8 lies at 16, 24 in the window.
struct Place {
  const char* name;
  const char* parent;
  QRect geometry;
};

TEST_F(Window, ControlsSitWhereTheLayoutPutsThem) {
  const Place places[] = {
      {"GroupBox1", "Form1", {8, 8, 121, 49}}, {"Button1", "GroupBox1", {8, 16, 105, 25}},
      {"Memo1", "Form1", {8, 72, 217, 201}},   {"Label1", "Form1", {8, 280, 143, 13}},
      {"Label2", "Form1", {8, 296, 217, 13}},
  };
  for (const Place& place : places) {
    // Asking for QWidget accepts any class of control, so one loop serves them all and the object
    // name alone decides.
    auto* control = Find<QWidget>(place.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parent()->objectName(), place.parent) << place.name;
    EXPECT_EQ(control->geometry(), place.geometry) << place.name;
    // A child counts as visible only once its window is shown, which SetUp has done.
    EXPECT_TRUE(control->isVisible()) << place.name;
  }
  // The dialog has no place in the layout, so it is enough that it exists as a child of the form.
  EXPECT_NE(Find<TOpenDialog>("OpenDialog1"), nullptr);
}

TEST_F(Window, TextsFitTheirControls) {
  auto* group = Find<QGroupBox>("GroupBox1");
  auto* button = Find<QPushButton>("Button1");
  auto* label1 = Find<QLabel>("Label1");
  auto* label2 = Find<QLabel>("Label2");
  ASSERT_TRUE(group && button && label1 && label2);
  EXPECT_EQ(group->title(), "Pet file");
  EXPECT_EQ(button->text(), "Get runaway back");

  const QFontMetrics metrics(form_.font());
  // The button's frame and padding take a few pixels on each side.
  EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, button->width());
  for (QLabel* label : {label1, label2}) {
    // An empty text has width 0 and would pass the width check below, so it is ruled out first.
    EXPECT_FALSE(label->text().trimmed().isEmpty()) << label->objectName().toStdString();
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
        << label->objectName().toStdString();
    // One pixel of excess is allowed: for the labels 13 pixels high, a font height of 14 still
    // passes.
    EXPECT_LE(metrics.height(), label->height() + 1) << label->objectName().toStdString();
  }
}

// One row per control: the object name to find it by, then the role and the name that a screen
// reader should be given.
struct ForScreenReaders {
  const char* name;
  QAccessible::Role role;
  const char* accessibleName;
};

// What a screen reader learns of each control: its role and its name, the
// caption it shows (the memo, which has none, is the report).
TEST_F(Window, EveryControlHasItsRoleAndNameForScreenReaders) {
  const ForScreenReaders controls[] = {
      {"Form1", QAccessible::Window, "Pellorin"},
      {"GroupBox1", QAccessible::Grouping, "Pet file"},
      {"Button1", QAccessible::PushButton, "Get runaway back"},
      {"Memo1", QAccessible::EditableText, "Report"},
      {"Label1", QAccessible::StaticText, "Pellorin, made by Brelwick's"},
      {"Label2", QAccessible::StaticText, "Thanks to the Petz hex-editing community"},
  };
  // The form's own interface is where the walk up from each control has to end.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form_);
  ASSERT_NE(window, nullptr);
  for (const ForScreenReaders& control : controls) {
    // The form is not its own child, so Find cannot return it. The std::string makes this a
    // comparison of characters; two plain char pointers would compare by address.
    QWidget* widget = control.name == std::string("Form1") ? &form_ : Find<QWidget>(control.name);
    ASSERT_NE(widget, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr) << control.name;
    EXPECT_EQ(accessible->role(), control.role) << control.name;
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), control.accessibleName)
        << control.name;
    // Each is reached from the window, as a screen reader walks it.
    QAccessibleInterface* up = accessible;
    while (up != nullptr && up != window) up = up->parent();
    // The walk stops either at the window or at null when the parents run out, and only the first
    // is a pass. For Form1 it stops at once.
    EXPECT_EQ(up, window) << control.name;
  }
  QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(Find<QWidget>("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->text(QAccessible::Description).toStdString(),
            "The welcome text until the first click, then the pet's stats before and after the "
            "rescue");
  EXPECT_TRUE(memo->state().readOnly);
  EXPECT_TRUE(memo->state().multiLine);
}

TEST_F(Window, TheMemoHoldsTheWelcomeText) {
  auto* memo = Find<QPlainTextEdit>("Memo1");
  ASSERT_NE(memo, nullptr);
  // Compared character by character, so the space that ends a line broken by hand is part of what
  // is expected.
  const QStringList expected = {
      "Welcome to Brelwick's Pellorin.",
      "This little tool will bring you your runaways ",
      "back.",
      "",
      "How to get them back:",
      "- Make sure the runaway is back in your ",
      "\"Adopted Petz\" folder.",
      "- Make a BACKUP of the runaway. It ",
      "might happen that the pet file gets ",
      "corrupted. You can rescue a runaway ",
      "but not a corrupted pet!",
      "- Close Petz.",
      "- Click on \"Get runaway back\" and ",
      "choose your pet.",
      "- Open Petz and the pet should be there ",
      "again!",
      "",
      "If you have any problems email me at ",
  };
  QStringList lines;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    lines << block.text();
  }
  // The 18 lines above and the contact line. It is fatal because takeLast needs a list that is not
  // empty.
  ASSERT_EQ(lines.size(), 19);
  // The last line is the contact address the build was given: whatever it
  // is, an address a player can write to.
  const QString contact = lines.takeLast();
  EXPECT_EQ(lines, expected);
  // One @ with no blanks around it, then a dot and at least two small letters at the very end; an
  // ending in capitals would not match.
  static const QRegularExpression Address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[a-z]{2,}$"));
  EXPECT_TRUE(Address.match(contact).hasMatch()) << contact.toStdString();
}

TEST_F(Window, TheMemoIsReadOnlyWithAWrappingVerticalScrollBar) {
  auto* memo = Find<QPlainTextEdit>("Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  // The keys below try a plain insertion, a deletion and a new line; comparing the whole text
  // shows whether any of them got through.
  const QString before = memo->toPlainText();
  memo->setFocus();
  QTest::keyClicks(memo, "typed");
  QTest::keyClick(memo, Qt::Key_Delete);
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_EQ(memo->toPlainText(), before);
}

TEST_F(Window, TabGoesFromTheButtonToTheMemoAndBack) {
  // Qt reports no focus widget while none of the application's windows is active, so the window is
  // activated and waited for before the focus is read.
  form_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  auto* button = Find<QPushButton>("Button1");
  auto* memo = Find<QPlainTextEdit>("Memo1");
  ASSERT_TRUE(button && memo);
  EXPECT_EQ(QApplication::focusWidget(), button);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), memo);
  // The second Tab returns to the button, so these two are the whole ring, and the memo passes the
  // key on instead of keeping it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), button);
}

// The area is what the screen offers, and expected is the top left corner of the window after it
// has been moved.
struct Placement {
  const char* name;
  QRect area;
  QPoint expected;
};

// GoogleTest finds this overload by argument type and prints the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

class StartPlace : public testing::TestWithParam<Placement> {};

// A window of 235 x 315 that would like to start at 279, 159.
TEST_P(StartPlace, IsWhollyOnScreenAndMovedNoMoreThanNeeded) {
  const Placement& placement = GetParam();
  EXPECT_EQ(front::qt::PlaceOnScreen({279, 159}, {235, 315}, placement.area), placement.expected);
}

// At 512 x 384 the right edge would be 279 + 235 = 514 and the bottom 159 + 315 = 474, so the
// window moves to 512 - 235 = 277 and 384 - 315 = 69. A panel that ends at 300 pushes x up from
// 279 to 300. The screen left of the first ends at x = 0, hence -235. Where the window is larger
// than the area, the top left corner of the area wins.
INSTANTIATE_TEST_SUITE_P(
    Screens, StartPlace,
    testing::Values(Placement{"RoomyScreen", {0, 0, 1024, 768}, {279, 159}},
                    Placement{"JustFits", {0, 0, 514, 474}, {279, 159}},
                    Placement{"TwiceScaled1024By768", {0, 0, 512, 384}, {277, 69}},
                    Placement{"PanelOnTheLeft", {300, 0, 724, 768}, {300, 159}},
                    Placement{"SecondScreenLeftOfFirst", {-1280, 0, 1280, 1024}, {-235, 159}},
                    Placement{"SmallerThanTheWindow", {10, 20, 200, 300}, {10, 20}}),
    [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

// The function passed to the constructor stands in for the real screen: it is given a point and
// returns the area to fit into, so this runs on a screen of any size.
TEST(WindowOnASmallScreen, StartsWhollyOnIt) {
  QPoint askedAt;
  TForm1 form(nullptr, [&](QPoint point) {
    askedAt = point;
    return QRect(0, 0, 512, 384);
  });
  EXPECT_EQ(form.pos(), QPoint(277, 69));
  // The screen is looked up by the middle of the wished place, here 396, 316, and not by its
  // corner. A window that starts with its corner on one screen and its bulk on another belongs to
  // the second.
  EXPECT_EQ(askedAt, QRect(QPoint(279, 159), QSize(235, 315)).center());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(QRect(0, 0, 512, 384).contains(form.frameGeometry()));
}

// Unlike Placement this holds whole rectangles, since a window that can be resized may be cut as
// well as moved.
struct Fitting {
  const char* name;
  QRect frame;
  QRect area;
  QRect expected;
};

void PrintTo(const Fitting& fitting, std::ostream* out) { *out << fitting.name; }

class ResizableWindow : public testing::TestWithParam<Fitting> {};

TEST_P(ResizableWindow, IsCutToTheAreaOnlyWhereLarger) {
  EXPECT_EQ(front::qt::FitOnScreen(GetParam().frame, GetParam().area), GetParam().expected);
}

// Moved: 500 + 604 passes 1024, so x becomes 1024 - 604 = 420, and likewise y becomes 768 - 412 =
// 356. TallerOnly: the height of 500 is cut to 384, which forces y to 0, while the width of 300
// fits and keeps its x of 10. In the two cases where both sides are too large, the result is the
// area itself.
INSTANTIATE_TEST_SUITE_P(
    Screens, ResizableWindow,
    testing::Values(
        Fitting{"FitsAsItIs", {100, 50, 604, 412}, {0, 0, 1024, 768}, {100, 50, 604, 412}},
        Fitting{"Moved", {500, 400, 604, 412}, {0, 0, 1024, 768}, {420, 356, 604, 412}},
        Fitting{"TwiceScaled1024By768", {-46, -14, 604, 412}, {0, 0, 512, 384}, {0, 0, 512, 384}},
        Fitting{"TallerOnly", {10, 10, 300, 500}, {0, 0, 512, 384}, {10, 0, 300, 384}},
        Fitting{"PanelOnTheLeft", {0, 0, 604, 412}, {300, 24, 400, 360}, {300, 24, 400, 360}}),
    [](const testing::TestParamInfo<Fitting>& info) { return info.param.name; });

// The real file dialog over a window on a screen too small for its wish:
// all of it, the Open button and the file type too, is on the screen.
TEST(OpenDialogOnASmallScreen, OpensWhollyOnIt) {
  const QRect screen(0, 0, 512, 384);
  // The same area is returned whatever point is asked about, so the window and its dialog are both
  // fitted to it.
  TForm1 form(nullptr, [&](QPoint) { return screen; });
  const gui_test::FileDialogOnScreen placed = gui_test::OpenFileDialog(form);
  ASSERT_TRUE(placed.opened);
  // Else the screen would not be too small, and this test would show nothing.
  ASSERT_FALSE(screen.size().expandedTo(placed.wish) == screen.size())
      << placed.wish.width() << "x" << placed.wish.height();
  const QRect& frame = placed.frame;
  EXPECT_TRUE(screen.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_TRUE(screen.contains(placed.openButton));
  EXPECT_TRUE(screen.contains(placed.fileType));
}

// The set keeps one entry per distinct colour, so its size is the number of colours in the
// picture. The window and the application must then show the same picture pixel for pixel.
TEST(AppIcon, IsOne48By48PictureIn256Colours) {
  const QIcon icon = front::qt::AppIcon();
  ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
  const QImage image = icon.pixmap(48, 48).toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  EXPECT_LE(colours.size(), 256);
  EXPECT_GT(colours.size(), 4);  // a picture, not a blank square

  TForm1 form;
  EXPECT_EQ(form.windowIcon().pixmap(48, 48).toImage(), image);
  EXPECT_EQ(QApplication::windowIcon().pixmap(48, 48).toImage(), image);
}

}  // namespace

// The window and its file dialog on a real (virtual) screen of 1024 x 768
// pixels at twice the scale, which leaves 512 x 384 to lay out in: ctest
// runs these alone, on the offscreen platform's screen of small_screen.json
// with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "front/qt/tform1.h"
#include "front/window_layout.h"
#include "tests/qt/file_dialog_on_screen.h"
#include "tests/test_files.h"

namespace {

using front::qt::TForm1;

std::string Text(const QRect& rect) {
  return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
         std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

class SmallScreen : public testing::Test {
 protected:
  void SetUp() override {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Else the test runs on some other screen and shows nothing.
    ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 512, 384))
        << Text(screen->availableGeometry()) << ": not the small screen at twice the scale";
  }
  const QRect screen_{0, 0, 512, 384};
};

// 279, 159 would put the bottom of the window off the screen: it is moved
// up and left just enough, frame and all.
TEST_F(SmallScreen, TheWindowOpensWhollyOnItMovedNoMoreThanNeeded) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect frame = form.frameGeometry();
  EXPECT_TRUE(screen_.contains(frame)) << Text(frame);
  EXPECT_EQ(frame.topLeft(), QPoint(std::min(front::layout::WindowLeft, 512 - frame.width()),
                                    std::min(front::layout::WindowTop, 384 - frame.height())))
      << Text(frame);
  EXPECT_EQ(form.size(), QSize(235, 315));
}

// Its dialog, which asks for more room than there is, is all on the screen:
// the Open button and the file type too.
TEST_F(SmallScreen, TheFileDialogOpensWhollyOnIt) {
  TForm1 form;
  const gui_test::FileDialogOnScreen placed = gui_test::OpenFileDialog(form);
  ASSERT_TRUE(placed.opened);
  ASSERT_FALSE(screen_.size().expandedTo(placed.wish) == screen_.size())
      << placed.wish.width() << "x" << placed.wish.height() << " fits: the screen is not too small";
  EXPECT_TRUE(screen_.contains(placed.frame)) << Text(placed.frame);
  EXPECT_TRUE(screen_.contains(placed.openButton)) << Text(placed.openButton);
  EXPECT_TRUE(screen_.contains(placed.fileType)) << Text(placed.fileType);
}

}  // namespace

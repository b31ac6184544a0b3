// The window and its file dialog on a real (virtual) screen of 1024 x 768
// pixels at twice the scale, which leaves 512 x 384 to lay out in: ctest
// runs these alone, on the offscreen platform's screen of small_screen.json
// with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "front/qt/open_dialog.h"
#include "front/qt/tform1.h"
#include "front/rescue_command.h"
#include "front/window_layout.h"
#include "tests/qt/modal.h"
#include "tests/test_files.h"

namespace {

using front::qt::TForm1;
using front::qt::TOpenDialog;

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
  testing_support::TempDir prefix;
  qputenv("WINEPREFIX", prefix.Path().c_str());
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* dialog = form.findChild<TOpenDialog*>(QStringLiteral("OpenDialog1"));
  ASSERT_NE(dialog, nullptr);
  dialog->Filter = front::layout::PetFileFilter;
  dialog->SetInitialDir(front::AdoptedPetzFolder);

  QSize wish;
  QRect frame;
  QRect openButton;
  QRect fileType;
  const auto onScreen = [](const QWidget* control) {
    return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
  };
  const bool answered = gui_test::AnswerModal(
      [&] { dialog->Execute(); },
      [&](QWidget* modal) {
        wish = modal->sizeHint();
        frame = modal->frameGeometry();
        auto* buttons = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        auto* type = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(buttons && type);
        openButton = onScreen(buttons->button(QDialogButtonBox::Open));
        fileType = onScreen(type);
        qobject_cast<QDialog*>(modal)->reject();
      });
  qunsetenv("WINEPREFIX");
  ASSERT_TRUE(answered);
  ASSERT_FALSE(screen_.size().expandedTo(wish) == screen_.size())
      << wish.width() << "x" << wish.height() << " fits: the screen is not too small";
  EXPECT_TRUE(screen_.contains(frame)) << Text(frame);
  EXPECT_TRUE(screen_.contains(openButton)) << Text(openButton);
  EXPECT_TRUE(screen_.contains(fileType)) << Text(fileType);
}

}  // namespace

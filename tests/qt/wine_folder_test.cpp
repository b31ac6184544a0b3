#include "front/game_folder/wine_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli.h"
#include "front/qt/open_dialog.h"
#include "front/rescue_command.h"
#include "front/window_layout.h"
#include "tests/qt/modal.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A made-up home folder, with no WINEPREFIX, while the test runs.
class DialogInMadeUpHome : public testing::Test {
 protected:
  void SetUp() override {
    qputenv("HOME", home_.Path().c_str());
    qunsetenv("WINEPREFIX");
    dialog_.Filter = front::layout::PetFileFilter;
    dialog_.SetInitialDir(front::AdoptedPetzFolder);
  }
  void TearDown() override {
    qputenv("HOME", oldHome_);
    if (oldPrefix_.isNull()) {
      qunsetenv("WINEPREFIX");
    } else {
      qputenv("WINEPREFIX", oldPrefix_);
    }
  }

  fs::path AdoptedFolder(const fs::path& prefix, std::chrono::minutes age) {
    const fs::path folder = home_.Path() / prefix / "drive_c/Petz/Petz5/Adopted Petz";
    fs::create_directories(folder);
    fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
    return folder;
  }

  // Types text into the running dialog's file name and presses Return.
  static void TypeAndEnter(QWidget* modal, const QString& text) {
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(text);
    QTest::keyClick(name, Qt::Key_Return);
  }

  QByteArray oldHome_ = qgetenv("HOME");
  QByteArray oldPrefix_ = qgetenv("WINEPREFIX");
  TempDir home_;
  TOpenDialog dialog_{nullptr};
  bool chosen_ = false;
};

TEST_F(DialogInMadeUpHome, StartsAtHomeWithoutTheFolder) {
  EXPECT_EQ(dialog_.StartFolder().toStdString(), home_.Path().string());
}

TEST_F(DialogInMadeUpHome, StartsWherePellorinCliFolderSays) {
  AdoptedFolder(".wine", std::chrono::minutes(300));
  const fs::path newest = AdoptedFolder(".local/share/wineprefixes/petz", std::chrono::minutes(5));
  AdoptedFolder("Games/petz", std::chrono::minutes(60));

  const testing_support::CliRun folder = testing_support::RunCli({"folder"});
  ASSERT_EQ(folder.status, cli::ExitAllHandled) << folder.err;

  EXPECT_EQ(folder.out, newest.string() + "\n");
  EXPECT_EQ(dialog_.StartFolder().toStdString() + "\n", folder.out);
}

// A Windows path typed into the dialog leads where the game would see it:
// a folder opens in the dialog, a file is chosen.
TEST_F(DialogInMadeUpHome, TypedWindowsPathsLeadIntoThePrefix) {
  const fs::path adopted = AdoptedFolder(".wine", std::chrono::minutes(5));
  std::ofstream(adopted / "Rex.pet") << "pet";
  std::string folderAfterFirstPath;
  bool openAfterFirstPath = false;
  const bool answered = gui_test::AnswerModal(
      [&] { chosen_ = dialog_.Execute(); },
      [&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fileDialog, nullptr);
        TypeAndEnter(modal, QStringLiteral(R"(c:\petz)"));
        QApplication::processEvents();
        folderAfterFirstPath = fileDialog->directory().path().toStdString();
        openAfterFirstPath = fileDialog->isVisible();
        // Pasted as Windows' "Copy as path" gives it, in double quotes.
        TypeAndEnter(modal, QStringLiteral(R"("C:\PETZ\petz5\adopted petz\rex.pet")"));
      });
  ASSERT_TRUE(answered);
  EXPECT_EQ(folderAfterFirstPath, (home_.Path() / ".wine/drive_c/Petz").string());
  EXPECT_TRUE(openAfterFirstPath);
  ASSERT_TRUE(chosen_);
  EXPECT_EQ(dialog_.FileName(), (adopted / "Rex.pet").string());
}

// Without Wine a typed name is a name in the folder shown, as Qt takes it.
TEST_F(DialogInMadeUpHome, WithoutAPrefixATypedNameStaysInTheFolderShown) {
  const bool answered = gui_test::AnswerModal(
      [&] { chosen_ = dialog_.Execute(); },
      [&](QWidget* modal) { TypeAndEnter(modal, QStringLiteral(R"(C:\Petz\Rex.pet)")); });
  ASSERT_TRUE(answered);
  ASSERT_TRUE(chosen_);
  EXPECT_EQ(dialog_.FileName(), (home_.Path() / R"(C:\Petz\Rex.pet)").string());
}

}  // namespace

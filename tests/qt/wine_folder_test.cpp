/*
 * Runs the open dialog inside a temporary home folder and checks where it starts and what a typed
 * Windows path turns into, with and without a Wine prefix. The fixture redirects the environment,
 * and a test that needs a prefix builds it on disk before asking for the start folder or running
 * the dialog. Tests that type give AnswerModal two callbacks: one blocks in Execute, the other
 * works on the open dialog. What they learn goes into captured variables, checked once the dialog
 * has closed.
 */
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
#include "pet/pet_error.h"
#include "tests/cli/cli_run.h"
#include "tests/qt/modal.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using front::qt::TOpenDialog;
using testing_support::TempDir;

// A made-up home folder, with no WINEPREFIX, while the test runs.
class DialogInMadeUpHome : public testing::Test {
 protected:
  void SetUp() override {
    qputenv("HOME", home_.Path().c_str());
    qunsetenv("WINEPREFIX");
    dialog_.Filter = front::layout::PetFileFilter;
    // This hands over AdoptedPetzFolder itself rather than a path: tests make their folders after
    // SetUp, and StartFolder must still find them.
    dialog_.SetInitialDir(front::AdoptedPetzFolder);
  }
  void TearDown() override {
    qputenv("HOME", oldHome_);
    // A null value means the variable was unset, which differs from set but empty, so it is
    // removed again rather than put back as an empty string.
    if (oldPrefix_.isNull()) {
      qunsetenv("WINEPREFIX");
    } else {
      qputenv("WINEPREFIX", oldPrefix_);
    }
  }

  fs::path AdoptedFolder(const fs::path& prefix, std::chrono::minutes age) {
    const fs::path folder = home_.Path() / prefix / "drive_c/Petz/Petz5/Adopted Petz";
    fs::create_directories(folder);
    // The time is set after the folder exists, since creating it would stamp it with the present.
    // A larger age means an older folder.
    fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
    return folder;
  }

  // Types text into the running dialog's file name and presses Return.
  static void TypeAndEnter(QWidget* modal, const QString& text) {
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(name, nullptr);
    name->setText(text);
    QTest::keyClick(name, Qt::Key_Return);
  }

  // Both old values are read while the fixture is constructed, before SetUp overwrites them.
  QByteArray oldHome_ = qgetenv("HOME");
  QByteArray oldPrefix_ = qgetenv("WINEPREFIX");
  // Declared before dialog_, so the folder is removed only after the dialog is destroyed.
  TempDir home_;
  TOpenDialog dialog_{nullptr};
  bool chosen_ = false;
};

TEST_F(DialogInMadeUpHome, StartsAtHomeWithoutTheFolder) {
  EXPECT_EQ(dialog_.StartFolder().toStdString(), home_.Path().string());
}

TEST_F(DialogInMadeUpHome, StartsWherePellorinCliFolderSays) {
  AdoptedFolder(".wine", std::chrono::minutes(300));
  // The newest is neither the first nor the last made and lies outside .wine, so a search that
  // went by order or by the default prefix would fail here.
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
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // dialog opens.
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
        // Folder and visibility are read here because the second path closes the dialog.
        folderAfterFirstPath = fileDialog->directory().path().toStdString();
        openAfterFirstPath = fileDialog->isVisible();
        // Pasted as Windows' "Copy as path" gives it, in double quotes.
        TypeAndEnter(modal, QStringLiteral(R"("C:\PETZ\petz5\adopted petz\rex.pet")"));
      });
  ASSERT_TRUE(answered);
  EXPECT_EQ(folderAfterFirstPath, (home_.Path() / ".wine/drive_c/Petz").string());
  EXPECT_TRUE(openAfterFirstPath);
  ASSERT_TRUE(chosen_);
  // The result has the spelling on disk, Rex.pet, though rex.pet was typed.
  EXPECT_EQ(dialog_.FileName(), (adopted / "Rex.pet").string());
}

struct MissingDriveCase {
  const char* name;
  const char* typed;
  const char* problem;  // after "TYPED: ", with PREFIX for the prefix's path
};

void PrintTo(const MissingDriveCase& drive, std::ostream* out) { *out << drive.name; }

class TypedPathOnAMissingDrive : public DialogInMadeUpHome,
                                 public testing::WithParamInterface<MissingDriveCase> {};

// A prefix with drive C: alone, as Wine makes it, and a D: leading nowhere.
TEST_P(TypedPathOnAMissingDrive, NamesTheDriveAndThePrefix) {
  const MissingDriveCase& drive = GetParam();
  AdoptedFolder(".wine", std::chrono::minutes(5));
  const fs::path prefix = home_.Path() / ".wine";
  fs::create_directories(prefix / "dosdevices");
  // The target is relative to dosdevices, so it leads to .wine/drive_c.
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  // The link can be made although its target is absent. D: and Z: get no link at all, which is the
  // other kind of failure tested.
  fs::create_directory_symlink("/media/no-cdrom", prefix / "dosdevices/e:");
  std::string failure;
  const bool answered = gui_test::AnswerModal(
      [&] {
        try {
          chosen_ = dialog_.Execute();
        } catch (const pet::PetFileError& error) {
          failure = error.what();
        }
      },
      [&](QWidget* modal) { TypeAndEnter(modal, QString::fromUtf8(drive.typed)); });
  ASSERT_TRUE(answered);
  std::string expected = std::string(drive.typed) + ": " + drive.problem;
  // The 6 is the length of PREFIX. Each problem text must contain that word, or find returns npos
  // and replace throws. For "D:" the result starts "D:: drive D: is not set up".
  expected.replace(expected.find("PREFIX"), 6, prefix.string());
  EXPECT_EQ(failure, expected);
  // The exception leaves Execute before the assignment, so chosen_ keeps its initial false.
  EXPECT_FALSE(chosen_);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, TypedPathOnAMissingDrive,
    testing::Values(
        MissingDriveCase{"AnotherDrive", R"(D:\Pets\Dee.pet)",
                         "drive D: is not set up in the Wine prefix PREFIX"},
        MissingDriveCase{"LowerCaseLetter", R"(z:\home\Dee.pet)",
                         "drive Z: is not set up in the Wine prefix PREFIX"},
        MissingDriveCase{"DriveAlone", "D:", "drive D: is not set up in the Wine prefix PREFIX"},
        MissingDriveCase{"LinkToAMissingFolder", R"(E:\Dee.pet)",
                         "drive E: of the Wine prefix PREFIX leads to /media/no-cdrom, which is "
                         "not there"}),
    [](const testing::TestParamInfo<MissingDriveCase>& info) {
      // GoogleTest makes this part of the test's name, so names must be unique and free of spaces
      // and punctuation.
      return std::string(info.param.name);
    });

// Without Wine a typed name is a name in the folder shown, as Qt takes it.
TEST_F(DialogInMadeUpHome, WithoutAPrefixATypedNameStaysInTheFolderShown) {
  const bool answered = gui_test::AnswerModal(
      [&] { chosen_ = dialog_.Execute(); },
      [&](QWidget* modal) { TypeAndEnter(modal, QStringLiteral(R"(C:\Petz\Rex.pet)")); });
  ASSERT_TRUE(answered);
  ASSERT_TRUE(chosen_);
  // On POSIX systems backslashes and the colon are ordinary characters, so the whole text is one
  // file name appended to the home folder.
  EXPECT_EQ(dialog_.FileName(), (home_.Path() / R"(C:\Petz\Rex.pet)").string());
}

}  // namespace

/*
 * Checks how a filter string becomes Qt name filters, how the file dialog is set up before it is
 * shown, and what running it returns on accept and on cancel. The first two call the conversion
 * and MakeDialog directly. The last go through TOpenDialog in a temporary Wine prefix, where
 * AnswerModal runs Execute and a lambda answers the dialog it is handed.
 */
#include "front/open_dialog.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>
#include <memory>

#include "front/rescue_command.h"
#include "tests/gui/modal.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Bars part labels from patterns, and semicolons part the patterns of one entry:
// "pets|*.pet;*.pe_|all|*.*" has to give "pets (*.pet *.pe_)" and "all (*.*)".
struct FilterCase {
  const char* name;
  const char* filter;
  QStringList expected;
};

void PrintTo(const FilterCase& filter, std::ostream* out) { *out << filter.name; }

class NameFilters : public testing::TestWithParam<FilterCase> {};

TEST_P(NameFilters, BecomeQtNameFilters) {
  EXPECT_EQ(QtNameFilters(GetParam().filter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilters,
    testing::Values(
        FilterCase{"PetFiles", front::PetFileFilter, {"pet files (*.pet)"}},
        FilterCase{"TwoEntries", "pets|*.pet;*.pe_|all|*.*", {"pets (*.pet *.pe_)", "all (*.*)"}},
        FilterCase{"None", "", {}}));

TEST(OpenDialog, TheRealDialogIsSetUpAsTheWindowUsesIt) {
  TempDir folder;
  const QString start = QString::fromStdString(folder.Path().string());
  std::unique_ptr<QFileDialog> dialog =
      TOpenDialog::MakeDialog(nullptr, start, QtNameFilters(front::PetFileFilter));

  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  // AnyFile lets a typed name of a missing file through to the load.
  EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog->nameFilters(), QStringList{"pet files (*.pet)"});
  EXPECT_EQ(dialog->directory().canonicalPath(), QDir(start).canonicalPath());
  EXPECT_TRUE(dialog->isSizeGripEnabled());
}

// Runs the real dialog of a TOpenDialog in a folder of its own and answers it.
class RealDialog : public testing::Test {
 protected:
  // The variable and the folder are in place before SetInitialDir, so the folder can be found
  // whether it is looked up there or in Execute.
  void SetUp() override {
    qputenv("WINEPREFIX", prefix_.Path().string().c_str());
    fs::create_directories(adopted_);
    dialog_.Filter = front::PetFileFilter;
    dialog_.SetInitialDir(front::AdoptedPetzFolder);
  }
  void TearDown() override { qunsetenv("WINEPREFIX"); }

  TempDir prefix_;
  // Initialised from prefix_, so it has to stay declared after it.
  fs::path adopted_ = prefix_.Path() / "drive_c/Petz/Petz5/Adopted Petz";
  TOpenDialog dialog_{nullptr};
  bool chosen_ = false;
};

TEST_F(RealDialog, AcceptsATypedNameOfAMissingFile) {
  QString shownFolder;
  const bool answered = gui_test::AnswerModal(
      [&] { chosen_ = dialog_.Execute(); },
      [&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fileDialog, nullptr);
        shownFolder = fileDialog->directory().path();
        // Qt's own dialog gives its name field this object name; a native dialog would have no
        // such child to find.
        auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("Gone.pet"));
        // QFileDialog's accept is protected, so the call goes through QDialog, where it is public;
        // being virtual, it still runs QFileDialog's.
        static_cast<QDialog*>(fileDialog)->accept();
      });
  ASSERT_TRUE(answered);
  EXPECT_TRUE(fs::equivalent(shownFolder.toStdString(), adopted_));
  ASSERT_TRUE(chosen_);
  // Gone.pet does not exist, so its name and its folder are compared apart: fs::equivalent needs
  // files that exist.
  const fs::path chosen(dialog_.FileName());
  EXPECT_EQ(chosen.filename(), "Gone.pet");
  EXPECT_TRUE(fs::equivalent(chosen.parent_path(), adopted_)) << chosen;
}

TEST_F(RealDialog, CancelChoosesNothing) {
  const bool answered = gui_test::AnswerModal([&] { chosen_ = dialog_.Execute(); },
                                              [](QWidget* modal) {
                                                auto* fileDialog =
                                                    qobject_cast<QFileDialog*>(modal);
                                                ASSERT_NE(fileDialog, nullptr);
                                                fileDialog->reject();
                                              });
  // chosen_ starts out false, so the check below would also pass if the dialog had never run.
  ASSERT_TRUE(answered);
  EXPECT_FALSE(chosen_);
}

}  // namespace

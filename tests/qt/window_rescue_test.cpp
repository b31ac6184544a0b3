// A click on "Get runaway back" through the window, by mouse and by keyboard:
// the rescue, a cancel and a failure, with the dialog and the error box
// replaced by recorders.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/cli.h"
#include "front/qt/application.h"
#include "front/qt/error_box.h"
#include "front/qt/open_dialog.h"
#include "front/qt/tform1.h"
#include "pet/pet_error.h"
#include "pet/system/fault_seam.h"
#include "tests/cli/cli_run.h"
#include "tests/qt/memo_lines.h"
#include "tests/qt/modal.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using front::qt::TForm1;
using front::qt::TOpenDialog;

// What the window shows of the rescue of the standard runaway: the command
// line's report of it, a line each.
QStringList RescueReport() {
  // The file ends with a newline, and splitting with it in place would add an empty last line that
  // the memo does not have.
  const QString report = QString::fromStdString(ReadText(Fixture("runaway-rescued.txt")));
  return report.chopped(1).split('\n');
}

struct ShownError {
  QWidget* parent;
  QString text;
};

// Each test gets its own form and its own temporary folder laid out as a Wine prefix. The chooser
// and the error display are replaced by functions that note what they were given, so a click runs
// to its end without waiting for a user, and the tests read the result from the members below.
class WindowRescue : public testing::Test {
 protected:
  void SetUp() override {
    // The form is a member and was built before this line, so the tests see this prefix only
    // because the folder is looked up later, when the button is clicked.
    qputenv("WINEPREFIX", prefix_.Path().string().c_str());
    fs::create_directories(adopted_);
    button_ = form_.findChild<QPushButton*>("Button1");
    memo_ = form_.findChild<QPlainTextEdit*>("Memo1");
    auto* dialog = form_.findChild<TOpenDialog*>("OpenDialog1");
    ASSERT_TRUE(button_ && memo_ && dialog);
    // Called in place of the dialog on each click. It notes the folder, the filters and whether
    // the button was enabled at that moment, then returns answer_, where an empty optional means
    // that the user cancelled.
    dialog->SetChooser([this](const QString& folder, const QStringList& filters) {
      shownFolders_ << folder;
      shownFilters_ = filters;
      buttonEnabledInDialog_ = button_->isEnabled();
      return answer_;
    });
    form_.SetErrorDisplay([this](QWidget* parent, const QString& text) {
      errors_.push_back({parent, text});
    });
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
  // The environment belongs to the whole process; left set, it would point later tests at a
  // temporary folder that is not theirs.
  void TearDown() override { qunsetenv("WINEPREFIX"); }

  // The answer has to be in place before the click, because the chooser, the rescue and any error
  // display run inside mouseClick. When this returns, the outcome can be checked at once. Without
  // a path the answer stays empty, which is a cancel.
  void ClickChoosing(std::optional<std::string> path) {
    answer_.reset();
    if (path) answer_ = QString::fromStdString(*path);
    QTest::mouseClick(button_, Qt::LeftButton);
  }

  QStringList MemoLines() const { return gui_test::LinesOf(*memo_); }

  // Laid out as the game writes it, or, with gameLayout false, in a layout
  // Pellorin does not know.
  std::string AdoptedPet(const StatValues& stats, bool gameLayout = true) {
    // The file name is fixed, so a second call in the same test writes over the first pet.
    const std::string path = (adopted_ / "Runaway.pet").string();
    WriteFile(path, gameLayout ? MakeGamePet(5000, stats) : MakePet(5000, stats));
    return path;
  }

  // Declared before adopted_, whose initial value is built from it, and before the form, so that
  // the folder outlives the form.
  TempDir prefix_;
  fs::path adopted_ = prefix_.Path() / "drive_c/Petz/Petz5/Adopted Petz";
  TForm1 form_;
  QPushButton* button_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  std::optional<QString> answer_;
  QStringList shownFolders_;
  QStringList shownFilters_;
  // Starts as true so that a chooser that was not called cannot pass for a disabled button.
  bool buttonEnabledInDialog_ = true;
  std::vector<ShownError> errors_;
};

TEST_F(WindowRescue, RescuesThePetAsTheCommandLineDoes) {
  const std::string pet = AdoptedPet(Runaway);
  TempDir other;
  // The same file name in another folder, so that the window and the command line start from equal
  // bytes and their results can be compared.
  const std::string twin = other.File("Runaway.pet");
  WriteFile(twin, MakeGamePet(5000, Runaway));

  ClickChoosing(pet);

  // The text after << is evaluated only when the check fails, that is when there is a first error
  // to read.
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  ASSERT_EQ(shownFolders_.size(), 1);
  // Asks whether both paths lead to the same folder, so a different spelling or a symbolic link on
  // the way does not matter.
  EXPECT_TRUE(fs::equivalent(shownFolders_.front().toStdString(), adopted_));
  EXPECT_EQ(shownFilters_, QStringList{"pet files (*.pet)"});
  // Disabled while the dialog was open, and enabled again once the click is done.
  EXPECT_FALSE(buttonEnabledInDialog_);
  EXPECT_TRUE(button_->isEnabled());
  EXPECT_EQ(MemoLines(), RescueReport());

  const CliRun run = RunCli({"rescue", twin});
  ASSERT_EQ(run.status, cli::ExitAllHandled) << run.err;
  EXPECT_EQ(ReadFile(pet), ReadFile(twin));
  // The memo's lines carry no final newline while the command line's output ends with one, so it
  // is added before comparing.
  EXPECT_EQ(MemoLines().join('\n') + '\n', QString::fromStdString(run.out));
  EXPECT_EQ(StatsOf(ReadFile(pet)), RunawayRescued);
}

// A save that fails before the replace leaves the pet file as it was, and
// the report says so after the stats, before the box tells why.
TEST_F(WindowRescue, AFailedSaveEndsTheReportSayingThePetWasNotChanged) {
  const std::string pet = AdoptedPet(Runaway);
  const Bytes before = ReadFile(pet);
  // The hook is asked at the steps of a save: an errno value makes that step fail with that error,
  // and 0 lets it go on. Here writing the data fails as if the disk were full.
  pet::InstalledSaveFaultHook = [](pet::SaveStep step) {
    return step == pet::SaveStep::WriteBlock ? ENOSPC : 0;
  };
  ClickChoosing(pet);
  // The hook is global and would fail later saves too. It is taken out before the checks, since a
  // failed ASSERT leaves the test at once.
  pet::InstalledSaveFaultHook = nullptr;

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].text.toStdString().find("No space left on device"), std::string::npos)
      << errors_[0].text.toStdString();
  // The stats before and after are shown in full even though nothing was saved, so the expected
  // text is the normal report with one more line.
  QStringList report = RescueReport();
  report << "not saved: this rescue did not change the pet file";
  EXPECT_EQ(MemoLines(), report);
  EXPECT_EQ(ReadFile(pet), before);
}

TEST_F(WindowRescue, APetWithoutNeglectIsShownAndLeftAlone) {
  StatValues content = Runaway;
  content[pet::Neglect] = 0;
  const std::string pet = AdoptedPet(content);
  const Bytes before = ReadFile(pet);

  ClickChoosing(pet);

  EXPECT_TRUE(errors_.empty());
  // 13 lines are the stats shown once; a rescue shows them twice, before and after.
  EXPECT_EQ(MemoLines().size(), 13);
  // value() gives an empty string for an index out of range, so a report that is too short fails
  // here instead of crashing.
  EXPECT_EQ(MemoLines().value(9), "0 neglect");
  EXPECT_EQ(ReadFile(pet), before);
}

TEST_F(WindowRescue, CancelEmptiesTheMemoAndTouchesNoFile) {
  const std::string pet = AdoptedPet(Runaway);
  const Bytes before = ReadFile(pet);

  ClickChoosing(std::nullopt);

  EXPECT_EQ(shownFolders_.size(), 1);
  // The memo held the welcome text until the click, so an empty memo shows that the click cleared
  // it before the cancel.
  EXPECT_TRUE(MemoLines().isEmpty());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(ReadFile(pet), before);
  EXPECT_TRUE(button_->isEnabled());
}

TEST_F(WindowRescue, AFailureReachesTheErrorBoxAndTheButtonWorksAgain) {
  // The folder exists but the file was not written, so opening it fails.
  const std::string missing = (adopted_ / "Gone.pet").string();

  ClickChoosing(missing);

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].parent, &form_);
  EXPECT_TRUE(errors_[0].text.contains(QString::fromStdString(missing)))
      << errors_[0].text.toStdString();
  // The system's own text, in English whatever the locale.
  EXPECT_TRUE(errors_[0].text.contains("No such file or directory"))
      << errors_[0].text.toStdString();
  EXPECT_TRUE(MemoLines().isEmpty());
  EXPECT_TRUE(button_->isEnabled());

  ClickChoosing(AdoptedPet(Runaway));
  // Still the one error of the first click: the second added none.
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(shownFolders_.size(), 2);
  EXPECT_EQ(MemoLines(), RescueReport());
}

// The disk fails the folder's flush after the rename: the rescued pet is in
// place, and the window says that it may not survive a crash.
TEST_F(WindowRescue, AFailedFolderFlushAfterTheRenameIsShown) {
  const std::string pet = AdoptedPet(Runaway);
  pet::InstalledSaveFaultHook = [](pet::SaveStep step) {
    // EIO only when the folder is flushed; by then the new file has taken the old one's place.
    // That is why the report and the stats below are those of a complete rescue although an error
    // is shown.
    return step == pet::SaveStep::SyncFolder ? EIO : 0;
  };
  ClickChoosing(pet);
  pet::InstalledSaveFaultHook = nullptr;

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].text.contains(QString::fromStdString(pet)))
      << errors_[0].text.toStdString();
  EXPECT_TRUE(
      errors_[0].text.contains("the rescued pet is in place, but the disk reported an "
                               "error, so the rescue may not survive a crash"))
      << errors_[0].text.toStdString();
  EXPECT_EQ(MemoLines(), RescueReport());
  EXPECT_EQ(StatsOf(ReadFile(pet)), RunawayRescued);
  EXPECT_TRUE(button_->isEnabled());
}

// Whatever else is true once the rescued pet is in place, the error box
// tells all of it, as the command line does: the old pet that could not be
// removed (named, with what to do), the folder's flush refused, and a hard
// link that keeps the old pet.
struct AfterReplace {
  // Each case used below sets at least two of the flags, so the messages have to be joined in one
  // box; a box that told only the first would fail.
  const char* name;
  bool removalFails;
  bool flushFails;
  bool hardLink;
};

void PrintTo(const AfterReplace& after, std::ostream* out) { *out << after.name; }

// WindowRescue is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WindowAfterReplace : public WindowRescue, public testing::WithParamInterface<AfterReplace> {
 protected:
  // Static, so that it can be installed as the hook without an object. It can still read the case
  // because GetParam is static as well.
  static int FailWhatTheCaseFails(pet::SaveStep step) {
    const AfterReplace after = GetParam();
    if (step == pet::SaveStep::RemoveReplaced && after.removalFails) return EIO;
    if (step == pet::SaveStep::SyncFolder && after.flushFails) return EIO;
    return 0;
  }
};

TEST_P(WindowAfterReplace, TellsEverythingInOneErrorBox) {
  const AfterReplace after = GetParam();
  const std::string pet = AdoptedPet(Runaway);
  TempDir other;
  const std::string twin = other.File("Runaway.pet");
  WriteFile(twin, MakeGamePet(5000, Runaway));
  // Both pets get a second name, so that the command line has the same hard link to report as the
  // window.
  if (after.hardLink) {
    fs::create_hard_link(pet, adopted_ / "Backup.pet");
    fs::create_hard_link(twin, other.Path() / "Backup.pet");
  }
  // Stays installed for the click and for the command line's run, so both meet the same failures,
  // and is taken out before the first check.
  pet::InstalledSaveFaultHook = FailWhatTheCaseFails;
  ClickChoosing(pet);
  const CliRun run = RunCli({"rescue", twin});
  pet::InstalledSaveFaultHook = nullptr;

  ASSERT_EQ(errors_.size(), 1u);
  const std::string shown = errors_[0].text.toStdString();
  const std::string hidden = ".Runaway.pet~pellorin-save";
  // Comparing the search result with the flag checks both ways: the text must be there when the
  // step failed and must be missing when it did not. The two checks after it work the same way.
  EXPECT_EQ(shown.find(hidden) != std::string::npos, after.removalFails) << shown;
  EXPECT_EQ(shown.find("remove " + (adopted_ / hidden).string() + " by hand") != std::string::npos,
            after.removalFails)
      << shown;
  EXPECT_EQ(shown.find("so the rescue may not survive a crash") != std::string::npos,
            after.flushFails)
      << shown;
  EXPECT_EQ(
      shown.find("1 other name (a hard link), which keeps the pet as it was") != std::string::npos,
      after.hardLink)
      << shown;
  // The command line's words, for the same pet in another folder.
  std::string told = shown;
  // Puts the twin's path wherever the window named the pet, so that the two messages can be
  // compared word for word.
  for (std::size_t at = told.find(pet); at != std::string::npos; at = told.find(pet, at)) {
    told.replace(at, pet.size(), twin);
  }
  // The hidden file's path has a different name after the folder, so the loop above does not catch
  // it. Replacing the folder alone does.
  const std::string folderOfPet = adopted_.string();
  const std::string folderOfTwin = other.Path().string();
  for (std::size_t at = told.find(folderOfPet); at != std::string::npos;
       at = told.find(folderOfPet, at)) {
    told.replace(at, folderOfPet.size(), folderOfTwin);
  }
  // The command line counts this as a failure even though the rescued pet is in place, as the
  // stats below confirm.
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.err, "pellorin-cli: " + told + "\n");
  EXPECT_EQ(StatsOf(ReadFile(pet)), RunawayRescued);
  EXPECT_EQ(MemoLines(), RescueReport());
  EXPECT_TRUE(button_->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, WindowAfterReplace,
                         testing::Values(AfterReplace{"RemovalAndFlush", true, true, false},
                                         AfterReplace{"FlushAndHardLink", false, true, true},
                                         AfterReplace{"RemovalAndHardLink", true, false, true},
                                         AfterReplace{"All", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Neglect that no stat has room for, in a pet whose layout Pellorin does not
// know: what moved is written and shown, and the error box says why the
// rest stays.
TEST_F(WindowRescue, NeglectThatStaysIsExplainedInTheErrorBox) {
  // Of the stats that can take neglect, only the one at 90 has room: it goes to 100 and takes 10,
  // which leaves 255 - 10 = 245.
  const std::string pet = AdoptedPet({100, 100, 50, 1, 50, 2, 90, 255, 3}, false);

  ClickChoosing(pet);

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].parent, &form_);
  const std::string text = errors_[0].text.toStdString();
  EXPECT_TRUE(text.starts_with(pet + ": only 10 of its 255 neglect could be moved; the pet file "
                                     "was written with neglect 245. Energy, fullness, fatness, "
                                     "catnipped and horniness are full"))
      << text;
  EXPECT_TRUE(text.ends_with("(rescue it again once those stats have dropped)")) << text;
  // After the note that the checksums could not be checked.
  ASSERT_EQ(MemoLines().size(), 27);
  EXPECT_EQ(MemoLines().value(0),
            "checksums not checked: the version at offset 792 is 0xF2CDA883, not 0x0ACB0002 or "
            "0x0ACB0003 as the game writes; the game may refuse this pet anyway");
  // One line for the note, 13 for the stats before, and then the neglect at index 9 of the stats
  // after: 1 + 13 + 9 = 23. The total of 27 is 1 + 13 + 13.
  EXPECT_EQ(MemoLines().value(23), "245 neglect");
  EXPECT_EQ(StatsOf(ReadFile(pet)), (StatValues{100, 100, 50, 1, 50, 2, 100, 245, 3}));
  EXPECT_TRUE(button_->isEnabled());
}

// The box the window shows: a rescue that could move only part of the
// neglect wrote the pet and is a warning; a rescue that moved none is an
// error, as every refusal is.
struct BoxCase {
  // The name labels the test, and says is how the message must begin right after the pet's path.
  const char* name;
  StatValues stats;
  QMessageBox::Icon icon;
  const char* says;
};

void PrintTo(const BoxCase& box, std::ostream* out) { *out << box.name; }

class FailureBox : public WindowRescue, public testing::WithParamInterface<BoxCase> {};

TEST_P(FailureBox, WarnsOfAPartialRescueAndShowsFailuresAsErrors) {
  // Puts the real box in place of the fixture's recorder, so errors_ stays unused here and the box
  // has to be answered.
  form_.SetFailureDisplay(front::qt::ShowFailureBox);
  // Neglect stays behind only in a layout whose sums Pellorin does not know.
  const std::string pet = AdoptedPet(GetParam().stats, false);
  // Start values that no expected box has, so the checks cannot pass on something that was not
  // read.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  QWidget* parent = nullptr;
  // The modal box holds up the click until it is closed, so the second function reads it while it
  // is open and copies out what the checks need.
  ASSERT_TRUE(gui_test::AnswerModal([&] { ClickChoosing(pet); },
                                    [&](QWidget* modal) {
                                      auto* box = qobject_cast<QMessageBox*>(modal);
                                      ASSERT_NE(box, nullptr);
                                      icon = box->icon();
                                      text = box->text();
                                      parent = box->parentWidget();
                                      // Closing the box is what lets ClickChoosing return.
                                      box->button(QMessageBox::Ok)->click();
                                    }));
  EXPECT_EQ(icon, GetParam().icon);
  EXPECT_EQ(parent, &form_);
  EXPECT_TRUE(text.startsWith(QString::fromStdString(pet + ": " + GetParam().says)))
      << text.toStdString();
  EXPECT_TRUE(button_->isEnabled());
}

// The two cases differ in one stat. At 90 it has room for 10 of the neglect, so the pet is written
// and the box warns; at 100 nothing can move, so the box shows an error.
INSTANTIATE_TEST_SUITE_P(Rescues, FailureBox,
                         testing::Values(BoxCase{"PartlyMoved",
                                                 {100, 100, 50, 1, 50, 2, 90, 255, 3},
                                                 QMessageBox::Warning,
                                                 "only 10 of its 255"},
                                         BoxCase{"NoneMoved",
                                                 {100, 100, 50, 1, 50, 2, 100, 255, 3},
                                                 QMessageBox::Critical,
                                                 "none of its 255"}),
                         [](const testing::TestParamInfo<BoxCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WindowRescue, APetTheGameWouldRefuseIsRefusedInTheErrorBox) {
  const std::string pet = (adopted_ / "Damaged.pet").string();
  Bytes damaged = ReadFile(Fixture("full.pet"));
  // Flips one bit, which is enough for the checksum not to match. The stats are not touched on
  // purpose: the refusal rests on the checksum alone.
  damaged[2000] ^= 0x01;
  WriteFile(pet, damaged);

  ClickChoosing(pet);

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text.toStdString(),
            pet +
                ": is damaged: the checksum of its data does not match, so the game would "
                "refuse the pet as data corruption; the pet file was left as it was (restore "
                "it from a backup)");
  EXPECT_TRUE(MemoLines().isEmpty());
  // Compared with the damaged bytes, not with the fixture: a refused pet is neither repaired nor
  // rewritten.
  EXPECT_EQ(ReadFile(pet), damaged);
  EXPECT_TRUE(button_->isEnabled());
}

TEST_F(WindowRescue, ReturnAndEnterOnTheFocusedButtonClickIt) {
  form_.activateWindow();
  // The button has the focus only while the window is active, so the window is waited for first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  ASSERT_EQ(QApplication::focusWidget(), button_);

  // No answer was set, so each click is a cancel that ends at once, and the number of folders
  // shown counts the clicks.
  QTest::keyClick(button_, Qt::Key_Return);
  EXPECT_EQ(shownFolders_.size(), 1);
  // The Enter key of the number pad carries the keypad modifier, which must not be taken for a
  // modifier such as Control.
  QTest::keyClick(button_, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(shownFolders_.size(), 2);
  QTest::keyClick(button_, Qt::Key_Space);
  EXPECT_EQ(shownFolders_.size(), 3);
  EXPECT_EQ(QApplication::focusWidget(), button_);

  // Return elsewhere, or with a modifier, is no click.
  QTest::keyClick(button_, Qt::Key_Return, Qt::ControlModifier);
  memo_->setFocus();
  QTest::keyClick(memo_, Qt::Key_Return);
  // Still the three from above: neither Control with Return nor Return in the memo opened the
  // dialog.
  EXPECT_EQ(shownFolders_.size(), 3);
}

TEST_F(WindowRescue, AKeptReturnKeyClicksOnce) {
  button_->setFocus();
  QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The last argument marks the event as an automatic repeat, as sent while a key is held down.
  // Without that check, holding Return would open the dialog again and again.
  QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(button_, &first);
  QApplication::sendEvent(button_, &repeated);
  EXPECT_EQ(shownFolders_.size(), 1);
}

TEST(ErrorBox, IsAModalErrorWithOneOkButton) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption, text;
  QMessageBox::StandardButtons buttons;
  // The box does not return until it is answered, so its properties are copied out while it is
  // open and compared afterwards.
  const bool answered = gui_test::AnswerModal(
      [] { front::qt::ShowErrorBox(nullptr, QStringLiteral("Runaway.pet: cannot open")); },
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        caption = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
      });
  // Fatal, since without an answered box the checks below would only compare the start values.
  ASSERT_TRUE(answered);
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(caption, "Brelwick's Tirnvale");
  EXPECT_EQ(text, "Runaway.pet: cannot open");
  EXPECT_EQ(buttons, QMessageBox::Ok);
}

// An object whose event handler fails, as a command would.
class FailingObject : public QObject {
 public:
  // Throws only for the User event that the test sends; other events are handled as usual.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      throw pet::Refusal(std::errc::io_error, "Runaway.pet", "the disk went away");
    }
    return QObject::event(event);
  }
};

TEST(Application, ShowsAFailureThatReachesTheEventLoopAndGoesOn) {
  // The cast relies on the test program having created a PellorinApplication as its application
  // object.
  auto* app = static_cast<front::qt::PellorinApplication*>(QCoreApplication::instance());
  QStringList shown;
  // This function refers to a local variable, and the application outlives the test, so the normal
  // display has to be put back before the test ends.
  app->SetErrorDisplay([&](QWidget*, const QString& text) { shown << text; });
  FailingObject failing;

  // A posted event belongs to Qt, which deletes it after delivery, so it is made with new. The one
  // sent directly below stays with the caller and can live on the stack.
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  // Delivers the posted event now, without running an event loop. The exception must not come out
  // of this call.
  QCoreApplication::sendPostedEvents(&failing);
  QEvent direct(QEvent::User);
  // False tells the sender that the event was not handled: the exception was caught on the way and
  // shown.
  EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &direct));

  // Comes before the ASSERT, which could leave the test early with the recorder still installed.
  app->SetErrorDisplay(front::qt::ShowErrorBox);
  // One failure from the posted event and one from the event sent directly; the second shows that
  // the application went on after the first.
  ASSERT_EQ(shown.size(), 2);
  for (const QString& text : shown) {
    EXPECT_TRUE(text.contains("Runaway.pet")) << text.toStdString();
    EXPECT_TRUE(text.contains("the disk went away")) << text.toStdString();
  }
}

}  // namespace

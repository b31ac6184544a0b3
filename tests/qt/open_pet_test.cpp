// A pet file handed to the window instead of chosen in its dialog: named on
// the command line (as "Open with" and a double click name it) or dropped on
// the window. It is rescued as the dialog's choice is, with the same report,
// the same checks and the same words.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/cli.h"
#include "front/qt/open_dialog.h"
#include "front/qt/tform1.h"
#include "tests/cli/cli_run.h"
#include "tests/qt/memo_lines.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using front::qt::TForm1;
using front::qt::TOpenDialog;

// What the window shows and does of one rescue.
struct Outcome {
  QStringList memo;
  QStringList errors;
  // The whole content, so two outcomes are equal only when the files match byte for byte.
  std::optional<Bytes> pet;  // nothing: no file there
  bool operator==(const Outcome&) const = default;
};

// Gives the pet by its size alone: two outcomes that differ only in the file's bytes print alike.
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "memo:\n"
       << outcome.memo.join('\n').toStdString() << "\nerrors:\n"
       << outcome.errors.join('\n').toStdString()
       << "\npet: " << (outcome.pet ? std::to_string(outcome.pet->size()) + " bytes" : "none");
}

// Ways a pet reaches the window besides the dialog.
enum class Handover { Given, DroppedOnTheReport, DroppedOnTheButton };

// The caller owns the returned data; the drag and drop events made from it only point to it.
// decodeName turns the path's bytes into the text that Qt uses for file names.
QMimeData* FileDrag(const std::string& path) {
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QFile::decodeName(path.c_str()))});
  return data;
}

// Drags data over target and drops it, as a file manager does; true when
// the window took the drag.
bool Drop(QWidget* target, QMimeData* data) {
  // Both events go straight to target by sendEvent, which returns once they are handled, so no
  // real pointer or drag is needed. A refused enter ends the drag there, and the drop is never
  // sent.
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Shows a real window whose file dialog and error display are replaced by callbacks, so a test
// supplies the chosen path in answer_ and reads the failures from errors_ without a dialog to
// answer. form_ is a member and so is built before SetUp sets WINEPREFIX; only what the window
// looks up later can see the test's own prefix.
class WindowWithoutItsDialog : public testing::Test {
 protected:
  void SetUp() override {
    qputenv("WINEPREFIX", prefix_.Path().string().c_str());
    button_ = form_.findChild<QPushButton*>("Button1");
    memo_ = form_.findChild<QPlainTextEdit*>("Memo1");
    dialog_ = form_.findChild<TOpenDialog*>("OpenDialog1");
    // The lines below use these pointers, so a renamed widget stops the test here; gtest then
    // skips the test's body but still runs TearDown.
    ASSERT_TRUE(button_ && memo_ && dialog_);
    // Counts each run, so a test can tell a choice made in the dialog from a pet that came another
    // way. answer_ is read at the time of the call and may be set after this.
    dialog_->SetChooser([this](const QString&, const QStringList&) {
      ++dialogRuns_;
      return answer_;
    });
    form_.SetErrorDisplay([this](QWidget*, const QString& text) { errors_ << text; });
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
  void TearDown() override { qunsetenv("WINEPREFIX"); }

  QStringList MemoLines() const { return gui_test::LinesOf(*memo_); }

  // Takes the errors shown so far and empties the list, so the next outcome holds only its own.
  // The memo is left as it is, and a caller that compares two rescues must reset it.
  Outcome Seen(const std::string& path) {
    Outcome outcome{MemoLines(), errors_, std::nullopt};
    if (fs::exists(path)) outcome.pet = ReadFile(path);
    errors_.clear();
    return outcome;
  }

  // False means the window refused the drag. A given pet goes through OpenPet directly and needs
  // no events processed afterwards.
  bool HandOver(Handover how, const std::string& path) {
    switch (how) {
      case Handover::Given:
        form_.OpenPet(path);
        return true;
      case Handover::DroppedOnTheReport:
      case Handover::DroppedOnTheButton: {
        QWidget* target = how == Handover::DroppedOnTheReport ? memo_->viewport()
                                                              : static_cast<QWidget*>(button_);
        // Must outlive the drop and the processing of events after it, as it does by staying in
        // scope until the return.
        const std::unique_ptr<QMimeData> data(FileDrag(path));
        if (!Drop(target, data.get())) return false;
        // The rescue runs once the drop has ended.
        QCoreApplication::processEvents();
        return true;
      }
    }
    return false;
  }

  TempDir prefix_;
  TForm1 form_;
  QPushButton* button_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  TOpenDialog* dialog_ = nullptr;
  std::optional<QString> answer_;
  int dialogRuns_ = 0;
  QStringList errors_;
};

struct PetCase {
  const char* name;
  std::function<std::optional<Bytes>()> content;  // nothing: no such file
};

// Each pet case is run with each way of handing it over: five cases and three ways make fifteen
// tests.
class HandedOverPet : public WindowWithoutItsDialog,
                      public testing::WithParamInterface<std::tuple<PetCase, Handover>> {};

// The same pet, once chosen in the dialog and once handed over, from the
// same start: the same report, the same failure and the same file after it.
TEST_P(HandedOverPet, IsRescuedAsTheDialogsChoiceIs) {
  const auto& [pet, how] = GetParam();
  TempDir folder;
  const std::string path = folder.File("Runaway.pet");
  const std::optional<Bytes> before = pet.content();
  // Kept so that the memo can be put back before the second rescue, and to prove at the end that
  // the report replaced it.
  const QString welcome = memo_->toPlainText();
  if (before) WriteFile(path, *before);

  answer_ = QString::fromStdString(path);
  QTest::mouseClick(button_, Qt::LeftButton);
  ASSERT_EQ(dialogRuns_, 1);
  // Read without processing events first, so the test relies on the click's rescue being over when
  // mouseClick returns.
  const Outcome chosen = Seen(path);

  // The first rescue may have changed the file, so the second gets the original bytes again. With
  // no content there is nothing to write, and the path is left as the first run left it.
  if (before) WriteFile(path, *before);
  memo_->setPlainText(welcome);
  ASSERT_TRUE(HandOver(how, path));
  const Outcome handedOver = Seen(path);

  // Still the one run that the click caused.
  EXPECT_EQ(dialogRuns_, 1) << "the dialog ran for a pet handed over";
  EXPECT_EQ(handedOver, chosen);
  EXPECT_TRUE(button_->isEnabled());
  EXPECT_NE(memo_->toPlainText(), welcome) << "the report was not cleared";
}

std::optional<Bytes> WithNeglect() { return MakePet(5000, Runaway); }
std::optional<Bytes> AsTheGameWritesIt() { return MakeGamePet(5000, Runaway); }
// The same pet as WithNeglect but for this one stat, which is zero.
std::optional<Bytes> WithoutNeglect() {
  StatValues stats = Runaway;
  stats[pet::Neglect] = 0;
  return MakePet(5000, stats);
}
// Differs from WithNeglect in length alone, 100 instead of 5000.
std::optional<Bytes> TooShortForTheStats() { return MakePet(100, Runaway); }
std::optional<Bytes> Missing() { return std::nullopt; }

// The array follows the order of Handover, whose value is the index: DroppedOnTheButton is 2, so
// the missing pet gives "Missing_DroppedOnTheButton". A way added to the enum without a name here
// makes at() throw.
std::string HandedOverName(const testing::TestParamInfo<std::tuple<PetCase, Handover>>& info) {
  constexpr std::array<const char*, 3> ways{"Given", "DroppedOnTheReport", "DroppedOnTheButton"};
  return std::string(std::get<0>(info.param).name) + "_" +
         ways.at(static_cast<std::size_t>(std::get<1>(info.param)));
}

INSTANTIATE_TEST_SUITE_P(
    Pets, HandedOverPet,
    testing::Combine(testing::Values(PetCase{"WithNeglect", WithNeglect},
                                     PetCase{"AsTheGameWritesIt", AsTheGameWritesIt},
                                     PetCase{"WithoutNeglect", WithoutNeglect},
                                     PetCase{"TooShortForTheStats", TooShortForTheStats},
                                     PetCase{"Missing", Missing}),
                     testing::Values(Handover::Given, Handover::DroppedOnTheReport,
                                     Handover::DroppedOnTheButton)),
    HandedOverName);

TEST_F(WindowWithoutItsDialog, AGivenPetIsRescuedWithTheCommandLinesReport) {
  TempDir folder;
  const std::string pet = folder.File("Runaway.pet");
  const std::string twin = folder.File("Twin.pet");
  WriteFile(pet, MakeGamePet(5000, Runaway));
  // A second file with the same bytes, as each rescue changes the file it is given.
  WriteFile(twin, MakeGamePet(5000, Runaway));

  form_.OpenPet(pet);

  const CliRun run = RunCli({"rescue", twin});
  ASSERT_EQ(run.status, cli::ExitAllHandled) << run.err;
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  // The lines come without their breaks, so they are joined again and the last one gets the
  // newline that ends the command's output. The files have different names, so the texts match
  // only if the report names neither.
  EXPECT_EQ(MemoLines().join('\n') + '\n', QString::fromStdString(run.out));
  EXPECT_EQ(StatsOf(ReadFile(pet)), RunawayRescued);
  EXPECT_EQ(ReadFile(pet), ReadFile(twin));
}

// The function makes new data for each test, and the test takes ownership of it.
struct RefusedDrag {
  const char* name;
  std::function<QMimeData*(const std::string& pet)> data;
};

void PrintTo(const RefusedDrag& drag, std::ostream* out) { *out << drag.name; }

class NotOnePetFile : public WindowWithoutItsDialog,
                      public testing::WithParamInterface<RefusedDrag> {};

TEST_P(NotOnePetFile, IsNotTakenAndTouchesNothing) {
  TempDir folder;
  const std::string pet = folder.File("Runaway.pet");
  WriteFile(pet, MakePet(5000, Runaway));
  const QString welcome = memo_->toPlainText();
  const std::unique_ptr<QMimeData> data(GetParam().data(pet));

  EXPECT_FALSE(Drop(memo_->viewport(), data.get()));
  // Dropped all the same, it is ignored.
  QDropEvent drop(QPointF(memo_->rect().center()), Qt::CopyAction, data.get(), Qt::LeftButton,
                  Qt::NoModifier);
  // Sent to the form itself without a drag before it, so refusing the enter event is not enough to
  // pass. Processing events afterwards gives a postponed rescue the chance to run and be noticed
  // by the checks below.
  QCoreApplication::sendEvent(&form_, &drop);
  QCoreApplication::processEvents();

  EXPECT_EQ(memo_->toPlainText(), welcome);
  EXPECT_TRUE(errors_.isEmpty());
  EXPECT_EQ(dialogRuns_, 0);
  EXPECT_EQ(StatsOf(ReadFile(pet)), Runaway);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, NotOnePetFile,
    testing::Values(RefusedDrag{"TwoFiles",
                                [](const std::string& pet) {
                                  auto* data = new QMimeData;
                                  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(pet));
                                  // The same pet twice: it is the number of URLs that counts here,
                                  // not the number of different files.
                                  data->setUrls({url, url});
                                  return data;
                                }},
                    RefusedDrag{"AWebAddress",
                                [](const std::string&) {
                                  auto* data = new QMimeData;
                                  // Ends in .pet like a good name, but is no local file.
                                  data->setUrls({QUrl("https://example.org/Runaway.pet")});
                                  return data;
                                }},
                    RefusedDrag{"TextNamingAPet",
                                [](const std::string& pet) {
                                  auto* data = new QMimeData;
                                  // The path is right, but it comes as plain text and not as a
                                  // URL.
                                  data->setText(QString::fromStdString(pet));
                                  return data;
                                }}),
    [](const testing::TestParamInfo<RefusedDrag>& info) { return std::string(info.param.name); });

// A name that is not UTF-8 reaches the pet as the disk has it.
TEST_F(WindowWithoutItsDialog, ADroppedNameThatIsNotUtf8IsKeptAsItIs) {
  TempDir folder;
  // The single byte E9 is Latin-1 and not valid UTF-8, so a path that goes through ordinary text
  // conversion could lose it.
  const std::string pet = folder.File("Runaway-\xe9.pet");
  WriteFile(pet, MakePet(5000, Runaway));
  // As a file manager lists it: the name's bytes percent-encoded.
  auto data = std::make_unique<QMimeData>();
  // Written as raw bytes because setUrls takes QUrl objects and not the encoded text. The name
  // becomes "Runaway-%E9.pet", while the slashes are exempt from encoding so that the path keeps
  // its parts.
  data->setData(QStringLiteral("text/uri-list"),
                "file://" + QByteArray::fromStdString(pet).toPercentEncoding("/") + "\r\n");

  ASSERT_TRUE(Drop(memo_->viewport(), data.get()));
  QCoreApplication::processEvents();

  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(StatsOf(ReadFile(pet)), RunawayRescued);
}

// The program itself, named a pet file as a desktop names it: it opens its
// window and rescues that pet, whose name may start with '-' after --.
TEST(PellorinGivenAPetFile, RescuesItInItsWindow) {
  TempDir folder;
  const std::string pet = folder.File("-Runaway.pet");
  const std::string twin = folder.File("Twin.pet");
  WriteFile(pet, MakePet(5000, Runaway));
  WriteFile(twin, MakePet(5000, Runaway));
  // The command line's rescue of the twin gives the bytes expected of the window's.
  ASSERT_EQ(RunCli({"rescue", twin}).status, cli::ExitAllHandled);

  QProcess pellorin;
  // The name is given relative to this folder, since a full path would start with '/' and never
  // test the leading '-'.
  pellorin.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
  pellorin.start(QStringLiteral(PELLORIN_WINDOW_PROGRAM), {"--", "-Runaway.pet"});
  ASSERT_TRUE(pellorin.waitForStarted()) << pellorin.errorString().toStdString();
  // The window stays open after the rescue, as after a click.
  const bool rescued =
      QTest::qWaitFor([&] { return StatsOf(ReadFile(pet)) == RunawayRescued; }, 30000);
  // Checked before terminate(), which would end the program in any case.
  EXPECT_EQ(pellorin.state(), QProcess::Running) << pellorin.readAllStandardError().toStdString();
  pellorin.terminate();
  pellorin.waitForFinished();
  ASSERT_TRUE(rescued) << pellorin.readAllStandardError().toStdString();
  EXPECT_EQ(ReadFile(pet), ReadFile(twin));
}

TEST(PellorinGivenAPetFile, TwoPetFilesAreAUsageError) {
  TempDir folder;
  const std::string pet = folder.File("Runaway.pet");
  WriteFile(pet, MakePet(5000, Runaway));
  QProcess pellorin;
  pellorin.start(QStringLiteral(PELLORIN_WINDOW_PROGRAM),
                 {QString::fromStdString(pet), QString::fromStdString(pet)});
  // No terminate() here: the program has to end by itself instead of staying open with a window.
  ASSERT_TRUE(pellorin.waitForFinished());
  EXPECT_EQ(pellorin.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(pellorin.exitCode(), 2);
  EXPECT_EQ(pellorin.readAllStandardError().toStdString(),
            "pellorin: only one pet file can be given\n"
            "Usage: pellorin [--help | --version] [--] [PET_FILE]\n"
            "Try 'pellorin --help' for more information.\n");
  // Being named twice, the pet is not rescued even once.
  EXPECT_EQ(StatsOf(ReadFile(pet)), Runaway);
}

}  // namespace

#include "front/rescue_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pet/pet_error.h"
#include "pet/rescue_result.h"
#include "pet/stat_table.h"
#include "tests/test_files.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

class ScriptedChooser : public front::FileChooser {
 public:
  void SetInitialDir(const std::string& folder) override { initialDir = folder; }
  bool Execute() override { return !chosen.empty(); }
  std::string FileName() const override { return chosen; }
  std::string initialDir;
  std::string chosen;  // empty: the user cancels
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_ino;
}

class RescueCommand : public testing::Test {
 protected:
  // Copies a fixture into the test's folder and chooses it.
  std::string Choose(const std::string& fixture) {
    chooser_.chosen = dir_.File(fixture);
    fs::copy_file(Fixture(fixture), chooser_.chosen);
    return chooser_.chosen;
  }

  TempDir dir_;
  RecordedLines report_;
  ScriptedChooser chooser_;
  int flushes_ = 0;
  front::RescueServices services_{report_, chooser_, [this] { ++flushes_; }};
};

TEST_F(RescueCommand, CancelClearsTheReportAndTouchesNothing) {
  report_.lines = {"Welcome"};
  front::Button1Click(services_);
  EXPECT_TRUE(report_.lines.empty());
  EXPECT_EQ(chooser_.initialDir, R"(C:\Petz\Petz5\Adopted Petz)");
  EXPECT_EQ(flushes_, 0);
}

TEST_F(RescueCommand, RescuesANeglectedPetAndWritesItBack) {
  const std::string path = Choose("runaway.pet");
  Bytes expected = ReadFile(path);
  for (auto [offset, value] :
       {std::pair{3299, 100}, {3307, 50}, {3315, 50}, {3323, 35}, {3327, 0}}) {
    expected[offset] = static_cast<std::uint8_t>(value);
  }
  // The report is painted before the disk write starts.
  services_.FlushMessages = [&] {
    ++flushes_;
    EXPECT_NE(ReadFile(path), expected);
  };

  front::Button1Click(services_);

  EXPECT_EQ(report_.lines, LinesOf(ReadText(Fixture("runaway-rescued.txt"))));
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(flushes_, 1);
}

TEST_F(RescueCommand, ShowsAPetWithoutNeglectAndDoesNotRewriteIt) {
  const std::string path = Choose("content.pet");
  const ino_t inode = InodeOf(path);

  front::Button1Click(services_);

  EXPECT_EQ(report_.lines,
            (std::vector<std::string>{"old info", "--------", "80 energy", "60 fullness",
                                      "20 fatness", "0 sickness", "10 catnipped", "2 fleas",
                                      "40 horniness", "0 neglect", "255 age", " ", " "}));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("content.pet")));
  EXPECT_EQ(InodeOf(path), inode);
  EXPECT_EQ(flushes_, 0);
}

// Laid out as the game writes it: what has no room is dropped, and the
// checksums are written anew.
TEST_F(RescueCommand, WritesBackAFullPetTheGameChecksWithNeglectZero) {
  const std::string path = Choose("full.pet");
  front::Button1Click(services_);
  EXPECT_EQ(report_.lines.size(), 26u);
  EXPECT_EQ(report_.lines[22], "0 neglect");
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("full-rescued.pet")));
}

// A pet whose layout Pellorin does not know keeps what has no room in
// neglect, so that its bytes keep their sum; the report shows what is
// there, and the command ends with a failure saying why.
struct NeglectLeftCase {
  const char* name;
  StatValues before;
  bool writeBack;
  std::size_t reportLines;
  StatValues onDisk;
  std::string problem;
};

void PrintTo(const NeglectLeftCase& left, std::ostream* out) { *out << left.name; }

class NeglectLeft : public testing::TestWithParam<NeglectLeftCase> {};

// MakePet's bytes at 792 are no version the game writes.
const std::string MakePetNote =
    "checksums not checked: the version at offset 792 is 0xF2CDA883, not 0x0ACB0002 or "
    "0x0ACB0003 as the game writes; the game may refuse this pet anyway";

TEST_P(NeglectLeft, IsWrittenAsFarAsItMovedThenReportedAsAFailure) {
  TempDir dir;
  RecordedLines report;
  ScriptedChooser chooser;
  int flushes = 0;
  front::RescueServices services{report, chooser, [&] { ++flushes; }, GetParam().writeBack};
  chooser.chosen = dir.File("pet.pet");
  const Bytes before = MakePet(5000, GetParam().before);
  WriteFile(chooser.chosen, before);
  const ino_t inode = InodeOf(chooser.chosen);

  try {
    front::Button1Click(services);
    FAIL() << "no failure";
  } catch (const pet::NeglectLeft& failure) {
    EXPECT_EQ(std::string(failure.what()), chooser.chosen + ": " + GetParam().problem);
  }

  // The note that the checksums could not be checked comes first.
  ASSERT_EQ(report.lines.size(), GetParam().reportLines + 1);
  EXPECT_EQ(report.lines[0], MakePetNote);
  EXPECT_EQ(report.lines[10], std::to_string(GetParam().before[pet::Neglect]) + " neglect");
  // "new info" shows the neglect that stays.
  if (GetParam().reportLines == 26) {
    EXPECT_EQ(report.lines[23], "245 neglect");
  }
  EXPECT_EQ(flushes, GetParam().reportLines == 26 ? 1 : 0);
  EXPECT_EQ(ReadFile(chooser.chosen), MakePet(5000, GetParam().onDisk));
  // Not even rewritten when nothing moved, or in a dry run.
  if (GetParam().onDisk == GetParam().before) {
    EXPECT_EQ(InodeOf(chooser.chosen), inode);
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pet.pet"});
}

const std::string WhyItStays =
    ". Energy, fullness, fatness, catnipped and horniness are full, and dropping ";
const std::string WhyNotDropped =
    " could break the checksum of a file whose layout Pellorin does not know";
const std::string RescueAgain = " (rescue it again once those stats have dropped)";
INSTANTIATE_TEST_SUITE_P(
    Pets, NeglectLeft,
    testing::Values(
        NeglectLeftCase{"PartlyMoved",
                        {100, 100, 50, 1, 50, 2, 90, 255, 3},
                        true,
                        26,
                        {100, 100, 50, 1, 50, 2, 100, 245, 3},
                        "only 10 of its 255 neglect could be moved; the pet file was written "
                        "with neglect 245" +
                            WhyItStays + "the rest" + WhyNotDropped + RescueAgain},
        NeglectLeftCase{"PartlyMovedInADryRun",
                        {100, 100, 50, 1, 50, 2, 90, 255, 3},
                        false,
                        26,
                        {100, 100, 50, 1, 50, 2, 90, 255, 3},
                        "only 10 of its 255 neglect could be moved; dry run, nothing was written" +
                            WhyItStays + "the rest" + WhyNotDropped},
        NeglectLeftCase{"NoneMovable",
                        {100, 100, 50, 0, 50, 0, 100, 80, 0},
                        true,
                        13,
                        {100, 100, 50, 0, 50, 0, 100, 80, 0},
                        "none of its 80 neglect could be moved; the pet file was left as it was" +
                            WhyItStays + "it" + WhyNotDropped + RescueAgain},
        NeglectLeftCase{"NoneMovableInADryRun",
                        {100, 255, 60, 0, 50, 0, 100, 1, 0},
                        false,
                        13,
                        {100, 255, 60, 0, 50, 0, 100, 1, 0},
                        "none of its 1 neglect could be moved; the pet file was left as it was" +
                            WhyItStays + "it" + WhyNotDropped + RescueAgain}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the layout is not the game's, the report says first that the
// checksums could not be checked, or hands the note to the host that says
// it elsewhere; the rescue goes on as the stat table says.
TEST_F(RescueCommand, NotesChecksumsItCouldNotCheckBeforeTheStats) {
  chooser_.chosen = dir_.File("pet.pet");
  WriteFile(chooser_.chosen, MakePet(4000, Runaway));
  std::vector<std::string> rescued = LinesOf(ReadText(Fixture("runaway-rescued.txt")));

  front::Button1Click(services_);
  rescued.insert(rescued.begin(), MakePetNote);
  EXPECT_EQ(report_.lines, rescued);
  EXPECT_EQ(ReadFile(chooser_.chosen), MakePet(4000, RunawayRescued));

  std::vector<std::string> notes;
  services_.Note = [&](const std::string& note) { notes.push_back(note); };
  front::Button1Click(services_);
  EXPECT_EQ(notes, std::vector<std::string>{MakePetNote});
  EXPECT_EQ(report_.lines.front(), "old info");
}

// The game keeps each stat in four bytes: one past the table's byte is
// refused before anything is shown, the pet left as it was.
TEST_F(RescueCommand, RefusesAStatPastItsByteBeforeShowingIt) {
  chooser_.chosen = dir_.File("pet.pet");
  Bytes pet = MakeGamePet(4000, Runaway);
  pet[3328] = 1;  // neglect 70 + 256
  SetGameChecksums(pet);
  WriteFile(chooser_.chosen, pet);
  try {
    front::Button1Click(services_);
    FAIL() << "no failure";
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(std::string(failure.what()),
              chooser_.chosen +
                  ": its neglect is 326, more than Pellorin can show or rescue (at most 255); "
                  "the pet file was left as it was");
  }
  EXPECT_TRUE(report_.lines.empty());
  EXPECT_EQ(ReadFile(chooser_.chosen), pet);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"pet.pet"});
}

TEST_F(RescueCommand, DryRunReportsTheRescueButWritesNothing) {
  const std::string path = Choose("runaway.pet");
  services_.WriteBack = false;
  front::Button1Click(services_);
  EXPECT_EQ(report_.lines, LinesOf(ReadText(Fixture("runaway-rescued.txt"))));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(RescueCommand, MissingFileFailsAtTheLoadWithAnEmptyReport) {
  chooser_.chosen = dir_.File("typed name.pet");
  report_.lines = {"Welcome"};
  try {
    front::Button1Click(services_);
    FAIL() << "no failure";
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory);
  }
  EXPECT_TRUE(report_.lines.empty());
  EXPECT_FALSE(fs::exists(chooser_.chosen));
}

// The report, read once the error box is gone, shows no rescue that did
// not happen.
TEST_F(RescueCommand, FailedSaveKeepsBothStatBlocksAndSaysThePetFileWasNotChanged) {
  const std::string path = Choose("runaway.pet");
  services_.FlushMessages = [&] { fs::permissions(path, fs::perms::owner_read); };
  EXPECT_THROW(front::Button1Click(services_), pet::PetFileError);
  ASSERT_EQ(report_.lines.size(), 27u);
  EXPECT_EQ(report_.lines[25], " ");
  EXPECT_EQ(report_.lines[26], "not saved: this rescue did not change the pet file");
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

// A save that fails once the rescued pet is in place changed the pet file:
// the report says nothing against that.
TEST_F(RescueCommand, FailureAfterTheRescuedPetIsInPlaceAddsNoLine) {
  const std::string path = Choose("runaway.pet");
  fs::create_hard_link(path, dir_.File("other name.pet"));
  EXPECT_THROW(front::Button1Click(services_), pet::FailedAfterReplace);
  EXPECT_EQ(report_.lines, LinesOf(ReadText(Fixture("runaway-rescued.txt"))));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway-rescued.pet")));
}

// The command line says on standard error that a failed save left the pet
// file as it was: its report gets no line of its own.
TEST_F(RescueCommand, FailedSaveAddsNoLineWhereTheHostSaysItElsewhere) {
  const std::string path = Choose("runaway.pet");
  services_.ReportUnsavedRescue = false;
  services_.FlushMessages = [&] { fs::permissions(path, fs::perms::owner_read); };
  EXPECT_THROW(front::Button1Click(services_), pet::PetFileError);
  EXPECT_EQ(report_.lines, LinesOf(ReadText(Fixture("runaway-rescued.txt"))));
}

TEST_F(RescueCommand, EveryRunStartsWithAClearedReport) {
  Choose("content.pet");
  front::Button1Click(services_);
  front::Button1Click(services_);
  EXPECT_EQ(report_.lines.size(), 13u);
}

}  // namespace

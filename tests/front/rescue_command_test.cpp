#include "front/rescue_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pet/pet_error.h"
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

TEST_F(RescueCommand, WritesBackAPetWhoseTargetsAreAllFull) {
  chooser_.chosen = dir_.File("full.pet");
  WriteFile(chooser_.chosen, MakePet(3400, {100, 100, 50, 0, 50, 0, 100, 80, 0}));
  front::Button1Click(services_);
  EXPECT_EQ(report_.lines.size(), 26u);
  EXPECT_EQ(ReadFile(chooser_.chosen), MakePet(3400, {100, 100, 50, 0, 50, 0, 100, 0, 0}));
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

TEST_F(RescueCommand, FailedSaveKeepsBothStatBlocksAndThePetFile) {
  const std::string path = Choose("runaway.pet");
  services_.FlushMessages = [&] { fs::permissions(path, fs::perms::owner_read); };
  EXPECT_THROW(front::Button1Click(services_), pet::PetFileError);
  EXPECT_EQ(report_.lines.size(), 26u);
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(RescueCommand, EveryRunStartsWithAClearedReport) {
  Choose("content.pet");
  front::Button1Click(services_);
  front::Button1Click(services_);
  EXPECT_EQ(report_.lines.size(), 13u);
}

}  // namespace

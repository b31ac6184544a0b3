// The game saves the pet while the rescue has it open: the game's file wins
// and the user is told to close the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
namespace fs = std::filesystem;

const StatValues GameSaved{60, 60, 20, 3, 0, 0, 10, 80, 13};

struct Change {
  const char* name;
  // Changes the pet file at path as the game would; returns what the file
  // then holds.
  std::function<Bytes(const std::string& path)> apply;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

// Moves the file's modification time on by delta seconds, as a later save
// would; a save in the same clock tick is not told apart from none.
void Touch(const std::string& path, int delta) {
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  timespec times[2] = {status.st_atim, status.st_mtim};
  times[1].tv_sec += delta;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const Change Changes[] = {
    {"ReplacedByANewFile",
     [](const std::string& path) {
       const Bytes saved = MakePet(5500, GameSaved);
       WriteFile(path + ".new", saved);
       fs::rename(path + ".new", path);
       return saved;
     }},
    {"RewrittenInPlaceLonger",
     [](const std::string& path) {
       const Bytes saved = MakePet(6000, GameSaved);
       WriteFile(path, saved);
       return saved;
     }},
    {"RewrittenInPlaceSameLength",
     [](const std::string& path) {
       const Bytes saved = MakePet(5500, GameSaved);
       WriteFile(path, saved);
       Touch(path, 2);
       return saved;
     }},
    {"Removed",
     [](const std::string& path) {
       fs::remove(path);
       return Bytes{};
     }},
};

class ChangedOnDisk : public testing::TestWithParam<Change> {};

TEST_P(ChangedOnDisk, IsNotOverwrittenAndTheUserIsToldToCloseTheGame) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  WriteFile(path, MakePet(5500, Runaway));
  pet::LoadPet(path);
  pet::RedistributeNeglect();

  // The game saves while the rescue writes its copy.
  Bytes gameFile;
  bool changed = false;
  StepHook hook([&](pet::SaveStep step) {
    if (step == pet::SaveStep::WriteBlock && !changed) {
      changed = true;
      gameFile = GetParam().apply(path);
    }
    return 0;
  });
  try {
    pet::SavePet(path);
    ADD_FAILURE() << "the save overwrote the game's file";
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(std::string(failure.what()),
              path +
                  ": the pet file changed on disk since it was opened (is the game still "
                  "running?), so it was not overwritten; close the game first, then rescue the "
                  "pet again");
  }
  ASSERT_TRUE(changed);
  if (gameFile.empty()) {
    EXPECT_TRUE(dir.Entries().empty());
  } else {
    EXPECT_EQ(ReadFile(path), gameFile);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangedOnDisk, testing::ValuesIn(Changes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangedOnDisk, AFreshLoadOfTheGamesFileCanBeSaved) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  WriteFile(path, MakePet(5500, Runaway));
  pet::LoadPet(path);
  Touch(path, 2);
  pet::RedistributeNeglect();
  EXPECT_THROW(pet::SavePet(path), pet::PetFileError);

  pet::LoadPet(path);
  pet::RedistributeNeglect();
  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path), MakePet(5500, RunawayRescued));
}

// The same file spelled another way is still the file that was loaded.
TEST(ChangedOnDisk, IsFoundThroughAnotherSpellingOfThePath) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  WriteFile(path, MakePet(5500, Runaway));
  pet::LoadPet(path);
  Touch(path, 2);
  pet::RedistributeNeglect();
  const std::string respelled = dir.Path().string() + "/.//Whiskers.pet";
  EXPECT_THROW(pet::SavePet(respelled), pet::PetFileError);
  EXPECT_EQ(ReadFile(path), MakePet(5500, Runaway));
}

TEST(ChangedOnDisk, ASecondSaveOfTheSameImageReplacesTheFileItselfWrote) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  WriteFile(path, MakePet(5500, Runaway));
  pet::LoadPet(path);
  pet::RedistributeNeglect();
  pet::SavePet(path);
  pet::PetImage.Data[4000] ^= 0xFF;
  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path)[4000], static_cast<std::uint8_t>(pet::PetImage.Data[4000]));
}

}  // namespace

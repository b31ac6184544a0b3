// The game saves the pet while the rescue has it open: the game's file wins
// and the user is told to close the game. The game is another process, as
// it is for players: where the rescue guards the pet, a save that opens it
// for writing waits for the rescue to let go and ends it; without a guard
// (a file system without leases), the save goes ahead and the byte-exact
// check sees it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
namespace fs = std::filesystem;

// Sets the file's access and modification times.
void SetTimes(const std::string& path, const timespec (&times)[2]) {
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat");
}

enum class Way { ByRename, InPlace, InPlaceKeepingTheTime, Removal };

struct Change {
  const char* name;
  Way way;
  Bytes saved;  // what the game's save holds; nothing for a removal
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

bool OpensThePet(const Change& change) {
  return change.way == Way::InPlace || change.way == Way::InPlaceKeepingTheTime;
}

// The game's save, in the game's process. In place at the same length, the
// file keeps the time it had: what a file system with two-second or
// one-second times (FAT, exFAT) shows of a save within the same tick.
void Save(const std::string& path, const Change& change) {
  switch (change.way) {
    case Way::ByRename:
      WriteFile(path + ".new", change.saved);
      fs::rename(path + ".new", path);
      return;
    case Way::InPlace:
      WriteFile(path, change.saved);
      return;
    case Way::InPlaceKeepingTheTime: {
      struct stat status {};
      if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("stat");
      const timespec times[2] = {status.st_atim, status.st_mtim};
      WriteFile(path, change.saved);
      SetTimes(path, times);
      return;
    }
    case Way::Removal:
      fs::remove(path);
      return;
  }
}

Bytes OneByteChanged(std::size_t at) {
  Bytes saved = OldPet();
  saved[at] ^= 1;
  return saved;
}

const Change Changes[] = {
    {"ReplacedByANewFile", Way::ByRename, GamesSave()},
    {"RewrittenInPlaceLonger", Way::InPlace, MakePet(6000, GameSaved)},
    {"RewrittenInPlaceSameLengthAndTime", Way::InPlaceKeepingTheTime, GamesSave()},
    {"OneByteChangedInPlaceSameTime", Way::InPlaceKeepingTheTime, OneByteChanged(5499)},
    // At and beside the bytes a rescue changes (the sums at 796 to 799 and
    // the stats), which the check compares apart from the rest.
    {"FirstByteChangedInPlaceSameTime", Way::InPlaceKeepingTheTime, OneByteChanged(0)},
    {"ChecksumByteChangedInPlaceSameTime", Way::InPlaceKeepingTheTime, OneByteChanged(799)},
    {"ByteAfterTheChecksumsChangedInPlaceSameTime", Way::InPlaceKeepingTheTime,
     OneByteChanged(800)},
    {"AgeChangedInPlaceSameTime", Way::InPlaceKeepingTheTime, OneByteChanged(3331)},
    {"ByteAfterTheStatsChangedInPlaceSameTime", Way::InPlaceKeepingTheTime, OneByteChanged(3332)},
    {"Removed", Way::Removal, {}},
};

// Fails the guard as a file system without leases does.
int WithoutGuard(pet::SaveStep step) {
  return step == pet::SaveStep::GuardAgainstWriters ? EINVAL : 0;
}

class ChangedOnDisk : public testing::TestWithParam<std::tuple<Change, bool>> {};

TEST_P(ChangedOnDisk, IsNotOverwrittenAndTheUserIsToldToCloseTheGame) {
  const auto& [change, guarded] = GetParam();
  TempDir dir;
  const std::string path = OldPetIn(dir);
  {
    StepHook noGuard(guarded ? [](pet::SaveStep) { return 0; } : WithoutGuard);
    pet::LoadPet(path);
  }
  pet::RedistributeNeglect();

  // The game saves while the rescue writes its copy.
  std::optional<GameSave> game;
  StepHook hook([&](pet::SaveStep step) {
    if (step == pet::SaveStep::WriteBlock && !game) {
      game.emplace(path, OpensThePet(change), [&] { Save(path, change); });
    }
    return 0;
  });
  try {
    pet::SavePet(path);
    ADD_FAILURE() << "the save overwrote the game's file";
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(std::string(failure.what()), guarded && OpensThePet(change)
                                               ? OpenedForWritingMessage(path)
                                               : ChangedOnDiskMessage(path));
  }
  ASSERT_TRUE(game);
  // Held back until the rescue let go of the pet, where it was guarded.
  EXPECT_EQ(game->Waited(), guarded && OpensThePet(change));
  ASSERT_TRUE(game->Finish());
  if (change.saved.empty()) {
    EXPECT_TRUE(dir.Entries().empty());
  } else {
    EXPECT_EQ(ReadFile(path), change.saved);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangedOnDisk,
                         testing::Combine(testing::ValuesIn(Changes), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Guarded" : "WithoutGuard");
                         });

const Change& GameSavesInPlace() { return Changes[2]; }

// The game saves twice as the rescued pet replaces its file: by rename as
// the exchange begins, which the check sees, and then in place into the
// file the pet's name holds for that moment, the rescued pet, which the
// exchange back brings to the hidden name. That second save is kept there
// and named, though it has the length of the rescued pet.
class SavedTwice : public testing::TestWithParam<bool> {};

TEST_P(SavedTwice, KeepsTheSecondSaveAtTheHiddenNameAndNamesIt) {
  const bool guarded = GetParam();
  TempDir dir;
  const std::string path = OldPetIn(dir);
  {
    StepHook noGuard(guarded ? [](pet::SaveStep) { return 0; } : WithoutGuard);
    pet::LoadPet(path);
  }
  pet::RedistributeNeglect();
  const Bytes secondSave = OneByteChanged(5499);
  std::optional<GameSave> first, second;
  std::string message;
  {
    StepHook hook([&](pet::SaveStep step) {
      if (step == pet::SaveStep::Exchange && !first) {
        first.emplace(path, false, [&] { Save(path, Changes[0]); });
      }
      if (step == pet::SaveStep::ExchangeBack && !second) {
        second.emplace(path, true, [&] { WriteFile(path, secondSave); });
      }
      return 0;
    });
    try {
      pet::SavePet(path);
      ADD_FAILURE() << "the save went on";
    } catch (const pet::FailedAfterReplace& failure) {
      ADD_FAILURE() << "told as a replace: " << failure.what();
    } catch (const pet::PetFileError& failure) {
      message = failure.what();
    }
  }
  ASSERT_TRUE(first && first->Finish());
  ASSERT_TRUE(second && second->Finish());
  EXPECT_EQ(message, SavedTwiceMessage(path));
  EXPECT_EQ(ReadFile(path), GamesSave());
  EXPECT_EQ(ReadFile(dir.File(".Whiskers.pet~pellorin-save")), secondSave);
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{".Whiskers.pet~pellorin-save", "Whiskers.pet"}));
}

INSTANTIATE_TEST_SUITE_P(Guards, SavedTwice, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Guarded" : "WithoutGuard");
});

TEST(ChangedOnDisk, AFreshLoadOfTheGamesFileCanBeSaved) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  pet::LoadPet(path);
  {
    GameSave game(path, true, [&] { Save(path, GameSavesInPlace()); });
    pet::RedistributeNeglect();
    EXPECT_THROW(pet::SavePet(path), pet::PetFileError);
    ASSERT_TRUE(game.Finish());
  }
  const Bytes gameFile = GameSavesInPlace().saved;
  EXPECT_EQ(ReadFile(path), gameFile);

  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  pet::SavePet(path);
  const Bytes saved = ReadFile(path);
  EXPECT_EQ(saved, Bytes(pet::PetImage.Data, pet::PetImage.Data + 5500));
  EXPECT_NE(saved, gameFile);
  EXPECT_EQ(StatsOf(saved)[pet::Neglect], 0);
}

// The same file spelled another way is still the file that was loaded.
TEST(ChangedOnDisk, IsFoundThroughAnotherSpellingOfThePath) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  {
    StepHook noGuard(WithoutGuard);
    pet::LoadPet(path);
  }
  GameSave game(path, true, [&] { Save(path, GameSavesInPlace()); });
  ASSERT_TRUE(game.Finish());
  pet::RedistributeNeglect();
  const std::string respelled = dir.Path().string() + "/.//Whiskers.pet";
  EXPECT_THROW(pet::SavePet(respelled), pet::PetFileError);
  EXPECT_EQ(ReadFile(path), GameSavesInPlace().saved);
}

TEST(ChangedOnDisk, ASecondSaveOfTheSameImageReplacesTheFileItselfWrote) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  pet::LoadPet(path);
  pet::RedistributeNeglect();
  pet::SavePet(path);
  // A rescue changes only stats (and sums) after the load.
  const std::int32_t energy = pet::StatTable[pet::Energy].Offset;
  pet::PetImage.Data[energy] ^= 0xFF;
  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path)[energy], pet::PetImage.Data[energy]);
}

// Times play no part: a file whose times moved but whose bytes did not is
// the file loaded, and is replaced.
TEST(ChangedOnDisk, TimesThatMovedAloneAreNoChange) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  pet::LoadPet(path);
  const timespec later[2] = {{1'900'000'000, 0}, {1'900'000'000, 0}};
  SetTimes(path, later);
  pet::RedistributeNeglect();
  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path), NewPet());
}

// Two rescues of the same pet at once: the later one finds the pet already
// holding exactly what it would write, so its work is done, and it neither
// writes again nor blames the game.
TEST(ChangedOnDisk, ThePetThatAnotherRescueSavedCountsAsSaved) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  pet::LoadPet(path);
  pet::RedistributeNeglect();
  const Bytes rescued = NewPet();
  bool saved = false;
  {
    StepHook hook([&](pet::SaveStep step) {
      if (step == pet::SaveStep::WriteBlock && !saved) {
        saved = true;
        // The other rescue's new file, put in place by its rename.
        WriteFile(path + ".other", rescued);
        fs::rename(path + ".other", path);
      }
      return 0;
    });
    pet::SavePet(path);
  }
  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadFile(path), rescued);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});

  // What is on disk now is the file a further save replaces.
  const std::int32_t energy = pet::StatTable[pet::Energy].Offset;
  pet::PetImage.Data[energy] ^= 0xFF;
  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path)[energy], pet::PetImage.Data[energy]);
}

}  // namespace

namespace {

// A rescue that writes a pet's checksums anew: the change check weighs them
// as any other bytes, so a pet that differs from the one loaded only there,
// or only in its stats, is still the game's save and wins; the pet another
// rescue saved counts as saved.
struct ChecksumChange {
  const char* name;
  // What is on disk at the save, from the pet loaded and the pet rescued.
  std::function<Bytes(const Bytes& loaded, const Bytes& rescued)> meanwhile;
  bool refused;
};

void PrintTo(const ChecksumChange& change, std::ostream* out) { *out << change.name; }

class ChangedChecksums : public testing::TestWithParam<ChecksumChange> {};

TEST_P(ChangedChecksums, AreWeighedAsEveryOtherByte) {
  TempDir dir;
  const std::string path = dir.File("Full.pet");
  const Bytes loaded = ReadFile(Fixture("full.pet"));
  const Bytes rescued = ReadFile(Fixture("full-rescued.pet"));
  WriteFile(path, loaded);
  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  const Bytes onDisk = GetParam().meanwhile(loaded, rescued);
  WriteFile(path + ".other", onDisk);
  fs::rename(path + ".other", path);

  if (GetParam().refused) {
    EXPECT_THROW(pet::SavePet(path), pet::PetFileError);
  } else {
    pet::SavePet(path);
  }

  EXPECT_EQ(ReadFile(path), onDisk);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Full.pet"});
}

Bytes WithBytesOf(Bytes pet, const Bytes& other, std::size_t from, std::size_t to) {
  std::copy(other.begin() + static_cast<std::ptrdiff_t>(from),
            other.begin() + static_cast<std::ptrdiff_t>(to),
            pet.begin() + static_cast<std::ptrdiff_t>(from));
  return pet;
}

INSTANTIATE_TEST_SUITE_P(
    OnDisk, ChangedChecksums,
    testing::Values(ChecksumChange{"SavedByAnotherRescue",
                                   [](const Bytes&, const Bytes& rescued) { return rescued; },
                                   false},
                    ChecksumChange{"OnlyTheChecksums",
                                   [](const Bytes& loaded, const Bytes& rescued) {
                                     return WithBytesOf(loaded, rescued, 796, 800);
                                   },
                                   true},
                    ChecksumChange{"OnlyTheStats",
                                   [](const Bytes& loaded, const Bytes& rescued) {
                                     return WithBytesOf(loaded, rescued, 3299, 3332);
                                   },
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

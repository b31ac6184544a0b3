// The game still running while a pet is rescued: a pet it has open for
// writing is refused before anything is written; one it opens for writing
// during the rescue, or saves by rename at the moment of the rename, keeps
// the game's save. Run on a file system with leases and the exchange
// (ext4, tmpfs, ...), as the test folder is.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/save_pet.h"
#include "pet/temporary_name.h"
#include "tests/cli/cli_run.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
using pet::SaveStep;
namespace fs = std::filesystem;

class GameStillRunning : public testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, OldPet()); }
  TempDir dir_;
  const std::string path_ = dir_.File("Whiskers.pet");
  const std::string temporary_ = pet::TemporaryNameFor(path_);
};

// The game has the pet open and has written half of its save when the
// rescue starts: the rescue refuses before it shows a stat, and the rest of
// the game's save lands in the pet file it began.
TEST_F(GameStillRunning, APetOpenForWritingIsRefusedBeforeAnythingIsShown) {
  const int game = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(game, 0);
  ASSERT_EQ(::pwrite(game, GamesSave().data(), 2750, 0), 2750);
  const CliRun run = RunCli({"rescue", path_});
  ASSERT_EQ(::pwrite(game, GamesSave().data() + 2750, 2750, 2750), 2750);
  ::close(game);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "pellorin-cli: " + path_ +
                         ": another program has the pet file open for writing (is the game still "
                         "running?), so it was not rescued; " +
                         CloseTheGame + "\n");
  EXPECT_EQ(ReadFile(path_), GamesSave());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// The game opens the pet for writing at each step of the save and writes
// its save there. Up to the exchange it opens the pet file loaded, and the
// rescue ends without replacing it; from then on it opens the rescued pet,
// and writes over that. Either way the pet holds the game's save. (A pet
// the load guards needs no change check before the exchange.)
struct Opening {
  const char* name;
  SaveStep step;
  bool rescueEnds;  // with "opened for writing", the game held back until then
};

void PrintTo(const Opening& opening, std::ostream* out) { *out << opening.name; }

class OpenedDuringTheRescue : public GameStillRunning,
                              public testing::WithParamInterface<Opening> {};

TEST_P(OpenedDuringTheRescue, KeepsTheGamesSave) {
  LoadAndRescue(path_);
  std::optional<GameSave> game;
  std::string message;
  {
    StepHook hook([&](SaveStep step) {
      if (step == GetParam().step && !game) {
        game.emplace(path_, true, [&] { WriteFile(path_, GamesSave()); });
      }
      return 0;
    });
    message = FailureOf([&] { pet::SavePet(path_); });
  }
  ASSERT_TRUE(game);
  EXPECT_EQ(game->Waited(), GetParam().rescueEnds);
  ASSERT_TRUE(game->Finish());
  EXPECT_EQ(message, GetParam().rescueEnds ? OpenedForWritingMessage(path_) : "");
  EXPECT_EQ(ReadFile(path_), GamesSave());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OpenedDuringTheRescue,
    testing::Values(Opening{"CreateTemporary", SaveStep::CreateTemporary, true},
                    Opening{"WriteBlock", SaveStep::WriteBlock, true},
                    Opening{"SyncToDisk", SaveStep::SyncToDisk, true},
                    // Just before the exchange: what it hands back is exchanged back.
                    Opening{"Exchange", SaveStep::Exchange, true},
                    Opening{"CheckReplaced", SaveStep::CheckReplaced, false},
                    Opening{"RemoveReplaced", SaveStep::RemoveReplaced, false},
                    Opening{"Close", SaveStep::Close, false},
                    Opening{"SyncFolder", SaveStep::SyncFolder, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A game whose open found the pet file before the exchange, and reaches it
// only after: at the look at what the exchange handed back, the two are
// exchanged back and the game's save lands in the pet; after that look, the
// old pet is gone, and the rescue says that what the game wrote is lost.
TEST_F(GameStillRunning, AnOpenThatFoundThePetBeforeTheExchangeIsSeen) {
  for (const SaveStep late : {SaveStep::CheckReplaced, SaveStep::RemoveReplaced}) {
    SCOPED_TRACE(static_cast<int>(late));
    WriteFile(path_, OldPet());
    LoadAndRescue(path_);
    // The game looked the pet up before the exchange.
    const int found = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(found, 0);
    const std::string throughIt =
        "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(found);
    std::optional<GameSave> game;
    std::string message;
    {
      StepHook hook([&](SaveStep step) {
        if (step == late && !game) {
          game.emplace(throughIt, true, [&] { WriteFile(throughIt, GamesSave()); });
        }
        return 0;
      });
      message = FailureOf([&] { pet::SavePet(path_); });
    }
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->Waited());
    ASSERT_TRUE(game->Finish());
    ::close(found);
    if (late == SaveStep::CheckReplaced) {
      EXPECT_EQ(message, OpenedForWritingMessage(path_));
      EXPECT_EQ(ReadFile(path_), GamesSave());
    } else {
      EXPECT_EQ(message, path_ +
                             ": the rescued pet is in place, but another program opened the old "
                             "pet file for writing just as it was replaced (is the game still "
                             "running?), so what it writes there is lost; close the game, then "
                             "check the pet in it");
      EXPECT_EQ(ReadFile(path_), NewPet());
    }
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
  }
}

// A save by rename at the moment of the rename: the exchange hands back the
// game's file, which goes back in place; the same pet saved by another
// rescue counts as saved.
TEST_F(GameStillRunning, ASaveByRenameAtTheMomentOfTheRenameIsKept) {
  for (const Bytes* saved : {&GamesSave(), &NewPet()}) {
    WriteFile(path_, OldPet());
    LoadAndRescue(path_);
    bool renamed = false;
    std::string message;
    {
      StepHook hook([&](SaveStep step) {
        if (step == SaveStep::Exchange && !renamed) {
          renamed = true;
          WriteFile(path_ + ".new", *saved);
          fs::rename(path_ + ".new", path_);
        }
        return 0;
      });
      message = FailureOf([&] { pet::SavePet(path_); });
    }
    ASSERT_TRUE(renamed);
    EXPECT_EQ(message, saved == &GamesSave() ? ChangedOnDiskMessage(path_) : "");
    EXPECT_EQ(ReadFile(path_), *saved);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
  }
}

// The exchange back fails: both files stay, named.
TEST_F(GameStillRunning, AFailedExchangeBackNamesWhereTheGamesSaveIs) {
  LoadAndRescue(path_);
  std::string message;
  {
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::Exchange) {
        WriteFile(path_ + ".new", GamesSave());
        fs::rename(path_ + ".new", path_);
      }
      return step == SaveStep::ExchangeBack ? EIO : 0;
    });
    message = FailureOf([&] { pet::SavePet(path_); });
  }
  EXPECT_EQ(message, path_ +
                         ": cannot put back the pet file that changed as it was being replaced: " +
                         std::strerror(EIO) + " (error 5); " + temporary_ +
                         " now holds it, and the pet file the rescued pet: close the game, then "
                         "move " +
                         temporary_ + " back in place of the pet file by hand");
  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(ReadFile(temporary_), GamesSave());
}

// What an exchange hands back cannot be looked at: exchanged back, as it
// may be the game's.
TEST_F(GameStillRunning, AFailedLookAtWhatWasReplacedPutsItBack) {
  LoadAndRescue(path_);
  std::string message;
  {
    StepHook hook([](SaveStep step) { return step == SaveStep::CheckReplaced ? EACCES : 0; });
    message = FailureOf([&] { pet::SavePet(path_); });
  }
  EXPECT_EQ(message, path_ + ": cannot check which file the rescued pet replaced: " +
                         std::strerror(EACCES) + " (error 13)");
  EXPECT_EQ(ReadFile(path_), OldPet());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// The old pet cannot be removed after the exchange: the rescue is done, and
// the old pet, at the temporary's name, is named; the next rescue, which
// cannot tell it from a save of the game's there, keeps it and names it
// again.
TEST_F(GameStillRunning, AnOldPetThatCannotBeRemovedIsNamed) {
  LoadAndRescue(path_);
  std::string message;
  {
    StepHook hook([](SaveStep step) { return step == SaveStep::RemoveReplaced ? EIO : 0; });
    message = FailureOf([&] { pet::SavePet(path_); });
  }
  EXPECT_EQ(message, path_ + ": cannot remove " + temporary_ + ", the pet file as it was before: " +
                         std::strerror(EIO) + " (error 5); the rescued pet is in place; remove " +
                         temporary_ + " by hand");
  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(ReadFile(temporary_), OldPet());

  const CliRun again = RunCli({"rescue", path_});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "pellorin-cli: " + NoUnfinishedCopyKept(path_) + "\n");
  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(ReadFile(temporary_), OldPet());
}

// A file system that cannot exchange files: the new pet is renamed over
// the pet file.
TEST_F(GameStillRunning, WhereNothingExchangesThePetIsRenamedOver) {
  LoadAndRescue(path_);
  int renames = 0;
  {
    StepHook hook([&](SaveStep step) {
      renames += step == SaveStep::Rename;
      return step == SaveStep::Exchange ? ENOTSUP : 0;
    });
    pet::SavePet(path_);
  }
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// A rescuer who does not own the pet, and so gets no lease: a member of
// the pet's group. The game, as the pet's owner, has the pet open for
// writing since before the rescue and writes its save in place at a step
// of the save. The rescue watches the pet for writes instead: up to the
// look at what the exchange (or, where nothing exchanges, the rename)
// replaced, the game's save stays and the rescue yields; after that look,
// the game writes to the old pet, and the rescue says so.
constexpr uid_t PetOwner = 4001, GroupMember = 4002;
constexpr gid_t Shared = 4100;

struct HeldOpenWrite {
  const char* name;
  SaveStep step;   // the game writes just before this step
  bool exchanges;  // else the file system cannot exchange files
  bool yields;     // the pet ends as the game's save
};

void PrintTo(const HeldOpenWrite& write, std::ostream* out) { *out << write.name; }

class WrittenWithoutALease : public testing::TestWithParam<HeldOpenWrite> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "needs root to make the pet another user's and rescue it as a member of "
                      "its group";
    }
    ASSERT_EQ(::chown(folder_.c_str(), PetOwner, Shared), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 0770), 0);
    WriteFile(path_, OldPet());
    ASSERT_EQ(::chown(path_.c_str(), PetOwner, Shared), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0660), 0);
    WriteFile(said_, {});
    ASSERT_EQ(::chmod(said_.c_str(), 0666), 0);
  }

  TempDir dir_;
  const fs::path folder_ = [this] {
    fs::create_directory(dir_.Path() / "shared");
    return dir_.Path() / "shared";
  }();
  const std::string path_ = (folder_ / "Whiskers.pet").string();
  const std::string said_ = dir_.File("said");
};

TEST_P(WrittenWithoutALease, TheGamesSaveIsSeen) {
  const HeldOpenWrite& write = GetParam();
  HeldOpenGame game(path_, GamesSave(), static_cast<int>(PetOwner));
  ASSERT_TRUE(game.Opened());
  // Exit status 0: rescued or refused, its message in said_; 3: cannot
  // switch user; 4: the game could not save; 5: the step never came.
  const int rescued = InChild([&] {
    const gid_t groups[] = {Shared};
    if (::setgroups(1, groups) != 0 || ::setgid(GroupMember) != 0 || ::setuid(GroupMember) != 0) {
      ::_exit(3);
    }
    LoadAndRescue(path_);
    bool saved = false;
    bool savedWell = true;
    std::string message;
    {
      StepHook hook([&](SaveStep step) {
        if (step == write.step && !saved) {
          saved = true;
          savedWell = game.SaveNow();
        }
        return !write.exchanges && step == SaveStep::Exchange ? EOPNOTSUPP : 0;
      });
      message = FailureOf([&] { pet::SavePet(path_); });
    }
    WriteFile(said_, Bytes(message.begin(), message.end()));
    ::_exit(!saved ? 5 : !savedWell ? 4 : 0);
  });
  ASSERT_TRUE(WIFEXITED(rescued));
  ASSERT_EQ(WEXITSTATUS(rescued), 0);

  const Bytes said = ReadFile(said_);
  const std::string message(said.begin(), said.end());
  if (write.yields) {
    EXPECT_EQ(message, ChangedOnDiskMessage(path_));
    EXPECT_EQ(ReadFile(path_), GamesSave());
  } else {
    EXPECT_EQ(message, path_ +
                           ": the rescued pet is in place, but another program opened the old "
                           "pet file for writing just as it was replaced (is the game still "
                           "running?), so what it writes there is lost; close the game, then "
                           "check the pet in it");
    EXPECT_EQ(ReadFile(path_), NewPet());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WrittenWithoutALease,
    testing::Values(HeldOpenWrite{"WhileTheCopyIsWritten", SaveStep::WriteBlock, true, true},
                    HeldOpenWrite{"JustBeforeTheExchange", SaveStep::Exchange, true, true},
                    HeldOpenWrite{"AsTheExchangeIsChecked", SaveStep::CheckReplaced, true, true},
                    HeldOpenWrite{"AfterTheCheck", SaveStep::RemoveReplaced, true, false},
                    HeldOpenWrite{"JustBeforeTheRenameWhereNothingExchanges", SaveStep::Exchange,
                                  false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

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
#include <functional>
#include <map>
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

// A file system that cannot exchange files (FAT, exFAT, NTFS drives): the
// pet file is moved aside, then the new pet takes its free name; nothing is
// renamed over a file.
class WhereNothingExchanges : public GameStillRunning {
 protected:
  // The save, with onStep seeing each step first; its message.
  std::string Save(const std::function<void(SaveStep)>& onStep) {
    StepHook hook([&](SaveStep step) {
      onStep(step);
      return step == SaveStep::Exchange ? ENOTSUP : 0;
    });
    return FailureOf([&] { pet::SavePet(path_); });
  }
  const std::string aside_ = dir_.File(".Whiskers.pet~pellorin-old");
};

TEST_F(WhereNothingExchanges, ThePetIsMovedAsideAndTheNewPetBroughtIn) {
  LoadAndRescue(path_);
  std::map<SaveStep, int> seen;
  EXPECT_EQ(Save([&](SaveStep step) { ++seen[step]; }), "");
  EXPECT_EQ(seen[SaveStep::MoveAside], 1);
  EXPECT_EQ(seen[SaveStep::BringIn], 1);
  EXPECT_EQ(seen[SaveStep::Rename], 0);
  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// The game saves by rename just before a step of the replace: its save
// keeps the pet file's name, the rescue says so, and nothing else stays.
// After the new pet is in place, a save by rename is simply the game's
// later save.
struct SaveByRename {
  const char* name;
  SaveStep step;
  bool told;  // "changed": the rescued pet never took the name
};

void PrintTo(const SaveByRename& save, std::ostream* out) { *out << save.name; }

class SavedByRenameWhereNothingExchanges : public WhereNothingExchanges,
                                           public testing::WithParamInterface<SaveByRename> {};

TEST_P(SavedByRenameWhereNothingExchanges, KeepsTheGamesSave) {
  LoadAndRescue(path_);
  bool renamed = false;
  const std::string message = Save([&](SaveStep step) {
    if (step != GetParam().step || renamed) return;
    renamed = true;
    WriteFile(path_ + ".new", GamesSave());
    fs::rename(path_ + ".new", path_);
  });
  ASSERT_TRUE(renamed);
  EXPECT_EQ(message, GetParam().told ? ChangedOnDiskMessage(path_) : "");
  EXPECT_EQ(ReadFile(path_), GamesSave());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SavedByRenameWhereNothingExchanges,
    testing::Values(SaveByRename{"MoveAside", SaveStep::MoveAside, true},
                    // The pet file's name is free from here on.
                    SaveByRename{"CheckReplaced", SaveStep::CheckReplaced, true},
                    SaveByRename{"BringIn", SaveStep::BringIn, true},
                    SaveByRename{"RemoveReplaced", SaveStep::RemoveReplaced, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A game whose open found the pet file before the replace reaches it only
// as a step of it runs. Before the new pet takes the name, the pet file is
// put back and takes the game's save; after, the old pet is kept at its
// aside name, where the game's save lands, and the rescue says so; once the
// old pet is removed, what the game writes is lost, which the rescue says.
struct LateOpen {
  const char* name;
  SaveStep step;
  const char* outcome;  // "put back", "kept aside" or "lost"
};

void PrintTo(const LateOpen& open, std::ostream* out) { *out << open.name; }

class OpenedLateWhereNothingExchanges : public WhereNothingExchanges,
                                        public testing::WithParamInterface<LateOpen> {};

TEST_P(OpenedLateWhereNothingExchanges, KeepsOrNamesTheGamesSave) {
  const std::string outcome = GetParam().outcome;
  LoadAndRescue(path_);
  const int found = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(found, 0);
  const std::string throughIt =
      "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(found);
  std::optional<GameSave> game;
  const std::string message = Save([&](SaveStep step) {
    if (step == GetParam().step && !game) {
      game.emplace(throughIt, true, [&] { WriteFile(throughIt, GamesSave()); });
    }
  });
  ASSERT_TRUE(game);
  EXPECT_TRUE(game->Waited());
  ASSERT_TRUE(game->Finish());
  ::close(found);
  if (outcome == "put back") {
    EXPECT_EQ(message, OpenedForWritingMessage(path_));
    EXPECT_EQ(ReadFile(path_), GamesSave());
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
  } else if (outcome == "kept aside") {
    EXPECT_EQ(message, path_ +
                           ": the rescued pet is in place, but another program tried to write the "
                           "pet file while the pet was being replaced (is the game still "
                           "running?); what it writes goes to " +
                           aside_ +
                           ", the pet file as it was before, which is kept: close the game, then "
                           "move " +
                           aside_ +
                           " back in place of the pet file to keep what the game wrote, or remove "
                           "it to keep the rescued pet");
    EXPECT_EQ(ReadFile(path_), NewPet());
    EXPECT_EQ(ReadFile(aside_), GamesSave());
    EXPECT_EQ(dir_.Entries(),
              (std::vector<std::string>{".Whiskers.pet~pellorin-old", "Whiskers.pet"}));
  } else {
    EXPECT_EQ(message, path_ +
                           ": the rescued pet is in place, but another program opened the old "
                           "pet file for writing just as it was replaced (is the game still "
                           "running?), so what it writes there is lost; close the game, then "
                           "check the pet in it");
    EXPECT_EQ(ReadFile(path_), NewPet());
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OpenedLateWhereNothingExchanges,
    testing::Values(LateOpen{"MoveAside", SaveStep::MoveAside, "put back"},
                    LateOpen{"CheckReplaced", SaveStep::CheckReplaced, "put back"},
                    LateOpen{"BringIn", SaveStep::BringIn, "kept aside"},
                    LateOpen{"RemoveReplaced", SaveStep::RemoveReplaced, "lost"}),
    [](const auto& info) { return std::string(info.param.name); });

// The game saved by rename before the move aside, so the pet file goes
// back; putting it back fails, or finds the game saved by rename again:
// both saves are kept, and the message says where.
TEST_F(WhereNothingExchanges, APetFileThatCannotGoBackIsNamed) {
  const auto saveByRename = [&](const Bytes& bytes) {
    WriteFile(path_ + ".new", bytes);
    fs::rename(path_ + ".new", path_);
  };
  for (const bool savedAgain : {false, true}) {
    SCOPED_TRACE(savedAgain ? "saved again" : "failed");
    WriteFile(path_, OldPet());
    LoadAndRescue(path_);
    Bytes secondSave = GamesSave();
    secondSave.back() ^= 1;
    std::string message;
    {
      StepHook hook([&](SaveStep step) {
        if (step == SaveStep::Exchange) return ENOTSUP;
        if (step == SaveStep::MoveAside) saveByRename(GamesSave());
        if (step != SaveStep::PutBack) return 0;
        if (!savedAgain) return EIO;
        saveByRename(secondSave);
        return 0;
      });
      message = FailureOf([&] { pet::SavePet(path_); });
    }
    EXPECT_EQ(ReadFile(aside_), GamesSave());
    if (savedAgain) {
      EXPECT_EQ(message, path_ +
                             ": the pet file changed on disk twice during the rescue (is the game "
                             "still running?), so it was not overwritten; " +
                             aside_ +
                             " holds the pet file as it was before the last change: close the "
                             "game, check the pet in it, then remove " +
                             aside_);
      EXPECT_EQ(ReadFile(path_), secondSave);
      EXPECT_EQ(dir_.Entries(),
                (std::vector<std::string>{".Whiskers.pet~pellorin-old", "Whiskers.pet"}));
    } else {
      EXPECT_EQ(message, path_ + ": cannot put the pet file back from " + aside_ + ": " +
                             std::strerror(EIO) + " (error 5); " + aside_ +
                             " holds it, and the pet file's name may be free: close the game, "
                             "then move " +
                             aside_ + " back in place of the pet file by hand");
      EXPECT_EQ(dir_.Entries(), std::vector<std::string>{".Whiskers.pet~pellorin-old"});
    }
    fs::remove(aside_);
  }
}

// What a save cut short left at the aside name is never removed or
// replaced: the save is refused before the pet file is touched, naming it.
TEST_F(WhereNothingExchanges, AFileAtTheAsideNameIsLeftAndNamed) {
  WriteFile(aside_, GamesSave());
  LoadAndRescue(path_);
  EXPECT_EQ(Save([](SaveStep) {}),
            path_ + ": the pet was not rescued: " + aside_ +
                " holds the pet file as it was before a rescue that did not finish; check the pet "
                "in the game: if it is as it should be, remove " +
                aside_ + ", else move " + aside_ +
                " back in place of the pet file; then rescue the pet again");
  EXPECT_EQ(ReadFile(path_), OldPet());
  EXPECT_EQ(ReadFile(aside_), GamesSave());
  EXPECT_EQ(dir_.Entries(),
            (std::vector<std::string>{".Whiskers.pet~pellorin-old", "Whiskers.pet"}));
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

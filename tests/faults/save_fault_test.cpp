// Faults at every step of a save: whatever fails, and wherever the process
// dies, the pet file holds exactly the old or exactly the new bytes, and no
// temporary file stays behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "pet/folder_flush.h"
#include "pet/interrupt_cleanup.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
using pet::SaveStep;

// The temporary is closed after it replaced the pet file with bytes already
// on disk: its failure is no failed save.
TEST(SaveFault, AFailedCloseAfterTheReplaceIsNoFailure) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  pet::LoadPet(path);
  pet::RedistributeNeglect();
  int failures = 0;
  {
    StepHook hook([&](SaveStep step) {
      if (step != SaveStep::Close) return 0;
      ++failures;
      return EIO;
    });
    pet::SavePet(path);
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(ReadFile(path), NewPet());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// The folder's flush after the replace fails (a dying disk): the new pet is
// in place, but the disk said it may not keep it, and the user is told.
TEST(SaveFault, AFailedFolderFlushAfterTheReplaceIsReported) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  pet::LoadPet(path);
  pet::RedistributeNeglect();
  {
    StepHook hook([](SaveStep step) { return step == SaveStep::SyncFolder ? EIO : 0; });
    try {
      pet::SavePet(path);
      ADD_FAILURE() << "the failed flush was not reported";
    } catch (const pet::PetFileError& failure) {
      EXPECT_EQ(failure.code().value(), EIO);
      EXPECT_EQ(std::string(failure.what()), FolderFlushFailed(path));
    }
  }
  EXPECT_EQ(ReadFile(path), NewPet());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// A pet loaded for a batch that ended before the pet was saved: the batch
// flushes nothing more, so the save flushes the folder itself.
TEST(SaveFault, APetWhoseBatchEndedIsFlushedByItsSave) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  {
    pet::FolderFlushBatch batch;
    pet::LoadPet(path, pet::LoadFor::Rewriting, &batch);
  }
  pet::RedistributeNeglect();
  int flushes = 0;
  {
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::SyncFolder) ++flushes;
      return 0;
    });
    pet::SavePet(path);
  }
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(ReadFile(path), NewPet());
}

// The save of a loaded and rescued pet in a child that receives signal just
// before step number stopAt (counting every step from 0), on a file system
// that cannot exchange files where cannotExchange. Returns the child's wait
// status.
int SaveDyingAt(const std::string& path, int stopAt, int signal, bool cannotExchange = false) {
  return InChild([&] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (signal != SIGKILL) pet::RemoveTemporaryOnInterrupt();
    int stepsRun = 0;
    StepHook hook([&](SaveStep step) {
      if (stepsRun++ == stopAt) ::raise(signal);
      return step == SaveStep::Exchange && cannotExchange ? ENOTSUP : 0;
    });
    pet::SavePet(path);
  });
}

class KilledSave : public testing::TestWithParam<int> {};

// Kills the save at step 0, 1, 2, ... until it runs to the end.
TEST_P(KilledSave, LeavesTheOldOrTheNewPetAndNothingThatLoadsAsAPet) {
  const int signal = GetParam();
  int oldSeen = 0, newSeen = 0, leftoversSeen = 0, keptSeen = 0;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("killed before step " + std::to_string(stopAt));
    ASSERT_LT(stopAt, 50) << "the save never ran to its end";
    TempDir dir;
    const std::string path = OldPetIn(dir);
    pet::LoadPet(path);
    pet::RedistributeNeglect();

    const int status = SaveDyingAt(path, stopAt, signal);
    if (WIFEXITED(status)) {
      // Every step ran: the save is complete.
      ASSERT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(ReadFile(path), NewPet());
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);

    const Bytes held = ReadFile(path);
    ASSERT_TRUE(held == OldPet() || held == NewPet());
    (held == OldPet() ? oldSeen : newSeen)++;

    for (const std::string& name : dir.Entries()) {
      if (name == "Whiskers.pet") continue;
      ++leftoversSeen;
      // Only a killed process can leave a temporary; a caught signal cannot.
      EXPECT_EQ(signal, SIGKILL) << name;
      EXPECT_THROW(pet::LoadPet(dir.File(name)), pet::PetFileError) << name;
    }

    // The next rescue of the pet clears what the killed one left, but for
    // a whole pet at the hidden name once the copy's mark is off (the new
    // pet about to replace the old, or the old one the exchange put there),
    // which cannot be told from the game's save: that is kept and named.
    pet::LoadPet(path);
    pet::RedistributeNeglect();
    const std::string refused = FailureOf([&] { pet::SavePet(path); });
    if (!refused.empty()) {
      ++keptSeen;
      EXPECT_EQ(refused, NoUnfinishedCopyInTheWay(path));
      const std::string hidden = dir.File(".Whiskers.pet~pellorin-save");
      const Bytes kept = ReadFile(hidden);
      EXPECT_TRUE(kept == (held == OldPet() ? NewPet() : OldPet()));
      EXPECT_EQ(ReadFile(path), held);
      std::filesystem::remove(hidden);
      pet::SavePet(path);
    }
    EXPECT_EQ(ReadFile(path), NewPet());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
  }
  // The kills fell both before and after the replace of the pet file.
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 0);
  if (signal == SIGKILL) {
    EXPECT_GT(leftoversSeen, 0);
  }
  // Only a kill just before the exchange, and the two after it, leave a
  // whole pet there: never a copy that was still being written.
  EXPECT_EQ(keptSeen, signal == SIGKILL ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledSave,
                         testing::Values(SIGKILL, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Where nothing exchanges, an interrupt leaves the old or the new pet and
// nothing else. A kill while the pet file is moved aside leaves
// no pet file: the next load puts it back. A kill after the new pet took
// the name, before the old one was removed, leaves both: the next save
// names the old one and touches neither, until the player removes it (and
// the new pet left whole at the hidden name is kept and named too); a dry
// run and a rescue with nothing to move name it too.
TEST(SaveFault, AKilledSaveWhereNothingExchangesIsPutRightByTheNextRun) {
  int putBack = 0, kept = 0, named = 0;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("killed before step " + std::to_string(stopAt));
    ASSERT_LT(stopAt, 50) << "the save never ran to its end";
    {
      // An interrupt waits for the replace to end, then removes what the
      // save made.
      TempDir dir;
      const std::string path = OldPetIn(dir);
      pet::LoadPet(path);
      pet::RedistributeNeglect();
      const int status = SaveDyingAt(path, stopAt, SIGTERM, true);
      ASSERT_TRUE(WIFSIGNALED(status) || WIFEXITED(status));
      const Bytes held = ReadFile(path);
      EXPECT_TRUE(held == OldPet() || held == NewPet());
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
    }
    TempDir dir;
    const std::string path = OldPetIn(dir);
    const std::string aside = dir.File(".Whiskers.pet~pellorin-old");
    pet::LoadPet(path);
    pet::RedistributeNeglect();

    const int status = SaveDyingAt(path, stopAt, SIGKILL, true);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(ReadFile(path), NewPet());
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    const bool nameFree = !std::filesystem::exists(path);
    const bool asideTaken = std::filesystem::exists(aside);
    if (nameFree) {
      ASSERT_TRUE(asideTaken);
      ++putBack;
    }

    pet::LoadPet(path);
    const Bytes held = ReadFile(path);
    ASSERT_TRUE(held == OldPet() || held == NewPet());
    pet::RedistributeNeglect();
    const auto save = [&] {
      return FailureOf([&] {
        StepHook hook([](SaveStep step) { return step == SaveStep::Exchange ? ENOTSUP : 0; });
        pet::SavePet(path);
      });
    };
    std::string refused = save();
    // The new pet, whole and unmarked at the hidden name once the copy's
    // mark is off, is kept and named as the game's save would be.
    if (refused == NoUnfinishedCopyInTheWay(path)) {
      ++kept;
      EXPECT_EQ(ReadFile(dir.File(".Whiskers.pet~pellorin-save")), NewPet());
      std::filesystem::remove(dir.File(".Whiskers.pet~pellorin-save"));
      refused = save();
    }
    if (!refused.empty()) {
      ++named;
      EXPECT_FALSE(nameFree);
      EXPECT_EQ(held, NewPet());
      EXPECT_NE(refused.find(aside + " holds the pet file as it was before a rescue that did "
                                     "not finish"),
                std::string::npos)
          << refused;
      EXPECT_EQ(ReadFile(path), held);
      EXPECT_EQ(ReadFile(aside), OldPet());
      // A dry run, and a rescue with nothing to move, name it as the save
      // does, and leave it.
      for (const auto check : {&pet::CheckSaveCanStart, &pet::ClearAbandonedTemporary}) {
        const pet::LoadedPet loaded = pet::LoadPet(path);
        EXPECT_EQ(FailureOf([&] { check(loaded); }), refused);
      }
      EXPECT_EQ(ReadFile(aside), OldPet());
      std::filesystem::remove(aside);
      pet::LoadPet(path);
      pet::RedistributeNeglect();
      refused = save();
    }
    EXPECT_EQ(refused, "");
    EXPECT_EQ(ReadFile(path), NewPet());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
  }
  EXPECT_GT(putBack, 0);
  EXPECT_GT(kept, 0);
  EXPECT_GT(named, 0);
}

// A signal that another thread takes while the saving thread creates its
// temporary (interrupts held there) neither ends the process at once, which
// would leave the temporary, nor is lost: it waits for the temporary to be
// noted, then removes it and ends the process.
TEST(SaveFault, ASignalTakenByAnotherThreadMidCreationRemovesTheTemporary) {
  for (const int signal : {SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    TempDir dir;
    const std::string path = OldPetIn(dir);
    pet::LoadPet(path);
    pet::RedistributeNeglect();
    const std::string survived = dir.File("survived");

    const int status = InChild([&] {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      pet::RemoveTemporaryOnInterrupt();
      // A thread with no signal blocked, as Qt's are.
      std::thread idle([] { ::pause(); });
      idle.detach();
      StepHook hook([&](SaveStep step) {
        if (step != SaveStep::CreateTemporary) return 0;
        // To the process: only the idle thread can take it now.
        ::kill(::getpid(), signal);
        ::usleep(200'000);
        WriteFile(survived, Bytes{1});
        return 0;
      });
      pet::SavePet(path);
    });

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    // The process lived on until the temporary was noted ...
    EXPECT_EQ(ReadFile(survived), Bytes{1});
    // ... and the signal then removed it.
    EXPECT_EQ(ReadFile(path), OldPet());
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Whiskers.pet", "survived"}));
  }
}

TEST(SaveFault, RemovesOnlyTheAbandonedTemporaryOfThePetItSaves) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  // Left by a killed save of this pet, and of another pet; and files of the
  // user's that merely look alike.
  LeaveUnfinishedCopy(path);
  ASSERT_TRUE(std::filesystem::exists(dir.File(".Whiskers.pet~pellorin-save")));
  WriteFile(dir.File(".Mittens.pet~pellorin-save"), Bytes(100, 2));
  WriteFile(dir.File(".Whiskers.pet.saving-backup"), Bytes(100, 3));
  WriteFile(dir.File(".Whiskers.pet~pellorin-save.old"), Bytes(100, 4));

  pet::LoadPet(path);
  pet::RedistributeNeglect();
  pet::SavePet(path);

  EXPECT_EQ(ReadFile(path), NewPet());
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{".Mittens.pet~pellorin-save", ".Whiskers.pet.saving-backup",
                                      ".Whiskers.pet~pellorin-save.old", "Whiskers.pet"}));
}

TEST(SaveFault, LeavesTheTemporaryOfASaveStillRunningAlone) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  // Another run's save, under way: its temporary is held.
  const std::string running = dir.File(".Whiskers.pet~pellorin-save");
  LeaveUnfinishedCopy(path);
  const Bytes written = ReadFile(running);
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  pet::LoadPet(path);
  pet::RedistributeNeglect();
  try {
    pet::SavePet(path);
    ADD_FAILURE() << "the save went ahead";
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(std::string(failure.what()),
              path +
                  ": another Pellorin is saving this pet right now; let it finish, then try "
                  "again");
  }
  ::close(held);
  EXPECT_EQ(ReadFile(path), OldPet());
  EXPECT_EQ(ReadFile(running), written);

  // Once that run has ended, its temporary is abandoned and cleared away.
  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path), NewPet());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

}  // namespace

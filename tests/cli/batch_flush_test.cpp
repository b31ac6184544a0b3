// A rescue of several pets flushes each folder once, after all the renames
// in it: a folder the disk fails to flush names every pet it holds and ends
// the run with status 1, and a death before that flush still leaves every pet
// exactly old or exactly new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"
#include "tests/cli/cli_run.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
using pet::SaveStep;

std::string FlushFailed(const std::string& path) {
  return "pellorin-cli: " + FolderFlushFailed(path) + "\n";
}

struct BatchCase {
  const char* name;
  std::vector<std::string> pets;  // under the test's folder; "a/" and "b/" are folders
  bool dryRun;
  int failingFlush;                // the nth folder flush fails (0: none)
  int flushesExpected;             // one a folder of the batch
  std::vector<std::string> named;  // the pets the failure names, in order
};

void PrintTo(const BatchCase& batch, std::ostream* out) { *out << batch.name; }

class BatchFlush : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchFlush, FlushesEachFolderOnceAndNamesEveryPetOfAFailedOne) {
  const BatchCase batch = GetParam();
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "a");
  std::filesystem::create_directory(dir.Path() / "b");
  std::vector<std::string> args{"rescue"};
  if (batch.dryRun) args.push_back("--dry-run");
  for (const std::string& pet : batch.pets) {
    WriteFile(dir.File(pet), OldPet());
    args.push_back(dir.File(pet));
  }

  int flushes = 0;
  CliRun run{};
  {
    StepHook hook([&](SaveStep step) {
      if (step != SaveStep::SyncFolder) return 0;
      return ++flushes == batch.failingFlush ? EIO : 0;
    });
    run = RunCli(args);
  }
  EXPECT_EQ(flushes, batch.flushesExpected);
  std::string expectedErr;
  for (const std::string& pet : batch.pets) {
    if (batch.dryRun)
      expectedErr += "pellorin-cli: " + dir.File(pet) + ": dry run, nothing was written\n";
  }
  for (const std::string& pet : batch.named) expectedErr += FlushFailed(dir.File(pet));
  EXPECT_EQ(run.err, expectedErr);
  EXPECT_EQ(run.status, batch.named.empty() ? 0 : 1);
  // Every pet is rescued all the same (the renames came before the flush).
  for (const std::string& pet : batch.pets) {
    EXPECT_EQ(ReadFile(dir.File(pet)), batch.dryRun ? OldPet() : NewPet()) << pet;
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "b"}));
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchFlush,
    testing::Values(
        BatchCase{
            "OneFolderFlushedOnce", {"a/One.pet", "a/Two.pet", "a/Three.pet"}, false, 0, 1, {}},
        BatchCase{"OneFolderFailsNamingEachPet",
                  {"a/One.pet", "a/Two.pet", "a/Three.pet"},
                  false,
                  1,
                  1,
                  {"a/One.pet", "a/Two.pet", "a/Three.pet"}},
        BatchCase{"TheSecondFolderFailsNamingOnlyItsPets",
                  {"a/One.pet", "b/Two.pet", "a/Three.pet", "b/Four.pet"},
                  false,
                  2,
                  2,
                  {"b/Two.pet", "b/Four.pet"}},
        BatchCase{"ADryRunFlushesNothing", {"a/One.pet", "b/Two.pet"}, true, 1, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed flush after the replace of a lone pet: pellorin-cli tells what
// the core says of it and ends with status 1.
TEST(BatchFlush, AFailedFlushOfALonePetEndsTheRunWithStatusOne) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  StepHook hook([](SaveStep step) { return step == SaveStep::SyncFolder ? EIO : 0; });
  const CliRun run = RunCli({"rescue", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, FlushFailed(path));
  EXPECT_EQ(ReadFile(path), NewPet());
}

// A pet that fails in the batch is not named again by the folder's flush.
TEST(BatchFlush, APetThatFailedIsNotNamedByTheFolderFlush) {
  TempDir dir;
  const std::string rescued = dir.File("One.pet");
  const std::string tooShort = dir.File("Two.pet");
  WriteFile(rescued, OldPet());
  WriteFile(tooShort, Bytes(10, 0));
  StepHook hook([](SaveStep step) { return step == SaveStep::SyncFolder ? EIO : 0; });
  const CliRun run = RunCli({"rescue", rescued, tooShort});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pellorin-cli: " + tooShort +
                         ": is too short to be a pet file (10 bytes; a pet file has at least " +
                         std::to_string(pet::MinimumPetSize) + " bytes)\n" + FlushFailed(rescued));
  EXPECT_EQ(ReadFile(rescued), NewPet());
}

// A folder made read-only half way through a batch (a disk remounted):
// the next pet is refused before its stats, in the words a lone pet gets
// there, although the batch had found the folder writable.
TEST(BatchFlush, AFolderMadeReadOnlyHalfWayRefusesTheNextPetBeforeItsStats) {
  TempDir dir;
  const std::filesystem::path folder = dir.Path() / "pets";
  std::filesystem::create_directory(folder);
  const std::string first = (folder / "One.pet").string();
  const std::string second = (folder / "Two.pet").string();
  WriteFile(first, OldPet());
  WriteFile(second, OldPet());
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount a folder here (" << std::strerror(errno)
                 << "): needs root, and a system that allows mounts";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{folder.string()};
  const auto readOnly = [&] {
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  };

  int checks = 0;
  int remounted = -1;
  CliRun run{};
  {
    // The second pet's look at its folder comes after the first is in place.
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::CheckFolder && ++checks == 2) remounted = readOnly() == 0 ? 0 : errno;
      return 0;
    });
    run = RunCli({"rescue", first, second});
  }
  ASSERT_EQ(remounted, 0) << std::strerror(remounted);
  const CliRun lone = RunCli({"rescue", second});
  const std::string refusal = "pellorin-cli: " + second +
                              ": the pet file is on a read-only disk or file system, so it "
                              "cannot be replaced; make the disk writable and try again\n";
  EXPECT_EQ(lone.err, refusal);
  EXPECT_EQ(lone.out, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, refusal);
  EXPECT_NE(run.out.find(first + ":\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(second + ":"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(first), NewPet());
  EXPECT_EQ(ReadFile(second), OldPet());
}

// A folder whose writing is taken away half way through a batch: the pet
// whose temporary cannot be made there shows the batch's noted answer was
// wrong, and the pets after it are refused before their stats.
TEST(BatchFlush, AFolderThatTurnsOutNotWritableIsAskedAgain) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root makes its temporary whatever the folder's mode; this runs as an "
                    "ordinary user (scripts/test-as-user.sh)";
  }
  TempDir dir;
  const std::filesystem::path folder = dir.Path() / "pets";
  std::filesystem::create_directory(folder);
  std::vector<std::string> pets;
  for (const char* name : {"One.pet", "Two.pet", "Three.pet"}) {
    pets.push_back((folder / name).string());
    WriteFile(pets.back(), OldPet());
  }
  int checks = 0;
  CliRun run{};
  {
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::CheckFolder && ++checks == 2) {
        std::filesystem::permissions(folder, std::filesystem::perms(0555));
      }
      return 0;
    });
    run = RunCli({"rescue", pets[0], pets[1], pets[2]});
  }
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pellorin-cli: " + pets[1] +
                         ": cannot create a temporary file in the pet file's folder: " +
                         std::strerror(EACCES) + " (error " + std::to_string(EACCES) +
                         ")\npellorin-cli: " + pets[2] +
                         ": the pet file's folder does not allow writing, so the pet file cannot "
                         "be replaced; allow writing to the folder and try again\n");
  EXPECT_EQ(run.out.find(pets[2] + ":"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(pets[0]), NewPet());
  EXPECT_EQ(ReadFile(pets[1]), OldPet());
  EXPECT_EQ(ReadFile(pets[2]), OldPet());
}

// Killed before any step of a batch of three pets, the folder's flush at its
// end included: each pet is exactly old or exactly new, those before the
// kill new, and nothing left loads as a pet.
TEST(BatchFlush, AKillAnywhereInTheBatchLeavesEachPetOldOrNew) {
  const std::vector<std::string> names{"One.pet", "Two.pet", "Three.pet"};
  bool killedAtTheFlush = false;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("killed before step " + std::to_string(stopAt));
    ASSERT_LT(stopAt, 100) << "the batch never ran to its end";
    TempDir dir;
    std::vector<std::string> args{"rescue"};
    for (const std::string& name : names) {
      WriteFile(dir.File(name), OldPet());
      args.push_back(dir.File(name));
    }
    const int status = InChild([&] {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      int stepsRun = 0;
      StepHook hook([&](SaveStep) {
        if (stepsRun++ == stopAt) ::raise(SIGKILL);
        return 0;
      });
      if (RunCli(args).status != 0) throw std::runtime_error("the batch failed");
    });
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      for (const std::string& name : names) EXPECT_EQ(ReadFile(dir.File(name)), NewPet()) << name;
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    bool oldSeen = false;
    for (const std::string& name : names) {
      const Bytes held = ReadFile(dir.File(name));
      ASSERT_TRUE(held == OldPet() || held == NewPet()) << name;
      // Pets are rescued in turn: none new after one still old.
      if (held == OldPet()) oldSeen = true;
      EXPECT_FALSE(oldSeen && held == NewPet()) << name;
    }
    // Every pet renamed, and the process dead: at the folder's flush.
    if (!oldSeen) killedAtTheFlush = true;
    for (const std::string& name : dir.Entries()) {
      if (name == "One.pet" || name == "Two.pet" || name == "Three.pet") continue;
      EXPECT_THROW(pet::LoadPet(dir.File(name)), pet::PetFileError) << name;
    }
  }
  // The last kill fell with every pet renamed and the folder not flushed.
  EXPECT_TRUE(killedAtTheFlush);
}

}  // namespace

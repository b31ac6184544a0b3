// What a save leaves behind and what it says: leftovers are removed or
// named, and every refusal names the file it is about and what is true.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "pet/system/fault_seam.h"
#include "pet/temporary_name.h"
#include "tests/cli/cli_run.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
using pet::SaveStep;
namespace fs = std::filesystem;

std::string SystemText(int error) {
  return std::string(std::strerror(error)) + " (error " + std::to_string(error) + ")";
}

// --- Leftovers --------------------------------------------------------------

struct Leftover {
  const char* name;
  int removeError;  // the removal of the held temporary fails with this
  int retryError;   // and the removal once it is closed with this (0: works)
};

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

class FailedSaveLeftover : public testing::TestWithParam<Leftover> {};

// A write fails; then the temporary's removal fails too. Closed, it is
// tried again; what still cannot be removed is named, and the next save
// clears it.
TEST_P(FailedSaveLeftover, IsRemovedAfterClosingOrNamed) {
  const Leftover leftover = GetParam();
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  const std::string temporary = pet::TemporaryNameFor(path);
  WriteFile(path, OldPet());
  LoadAndRescue(path);
  std::string message;
  {
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::WriteBlock) return ENOSPC;
      if (step == SaveStep::RemoveTemporary) return leftover.removeError;
      if (step == SaveStep::ClearLeftover) return leftover.retryError;
      return 0;
    });
    message = FailureOf([&] { pet::SavePet(path); });
  }
  const std::string writeFailure = path +
                                   ": cannot write the new copy of the pet: " + SystemText(ENOSPC) +
                                   "; the pet file is as it was";
  EXPECT_EQ(ReadFile(path), OldPet());
  if (leftover.retryError == 0) {
    EXPECT_EQ(message, writeFailure);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
  } else {
    EXPECT_EQ(message, writeFailure + "; and " + temporary +
                           ", the unfinished copy, could not be removed: " +
                           SystemText(leftover.retryError) + "; remove it by hand");
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{".Whiskers.pet~pellorin-save", "Whiskers.pet"}));
  }
  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path), NewPet());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

INSTANTIATE_TEST_SUITE_P(Removals, FailedSaveLeftover,
                         testing::Values(Leftover{"RemovedOnceClosed", ENOSPC, 0},
                                         Leftover{"AppendOnlyFolder", EPERM, EPERM},
                                         Leftover{"FullDisk", ENOSPC, ENOSPC}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rescue with nothing to write (neglect 0) still clears what a killed
// save left, and names a leftover it cannot remove.
TEST(Leftover, IsClearedByARescueWithNothingToWrite) {
  TempDir dir;
  const std::string path = dir.File("Calm.pet");
  const Bytes calm = MakeGamePet(4000, RunawayRescued);
  // Left by a rescue killed before it was done with the pet.
  WriteFile(path, OldPet());
  LeaveUnfinishedCopy(path);
  WriteFile(path, calm);
  const std::string leftover = pet::TemporaryNameFor(path);
  const Bytes unfinished = ReadFile(leftover);

  {
    StepHook hook([](SaveStep step) { return step == SaveStep::ClearLeftover ? EACCES : 0; });
    const CliRun refused = RunCli({"rescue", path});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "pellorin-cli: " + path + ": cannot remove " + leftover +
                  ", an unfinished copy left by an interrupted save: " + SystemText(EACCES) + "\n");
    EXPECT_EQ(ReadFile(leftover), unfinished);
  }

  const CliRun run = RunCli({"rescue", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "pellorin-cli: " + path + ": has no neglect, so the pet file was left as it was\n");
  EXPECT_EQ(ReadFile(path), calm);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Calm.pet"});

  // A dry run writes and removes nothing.
  WriteFile(path, OldPet());
  LeaveUnfinishedCopy(path);
  WriteFile(path, calm);
  EXPECT_EQ(RunCli({"rescue", "--dry-run", path}).status, 0);
  EXPECT_EQ(ReadFile(leftover), unfinished);
}

// What a save killed at a step leaves at the hidden name, and what the next
// rescue does with it: the save's unfinished copy, marked so from its
// creation until just before it replaces the pet, is removed; a file that
// carries no mark (the old pet or the game's save that the exchange put
// there, or the new pet just unmarked) may be the game's only copy of a
// save, so it is kept and named, and the pet file left alone.
enum class Next { Cleared, KeptBySave, KeptWithNothingToWrite };

struct KilledAt {
  const char* name;
  SaveStep step;
  int occurrence;       // killed before the step's nth run
  bool gameSavedFirst;  // the game saved by rename as the exchange began
  Next next;
  Bytes petAfter;     // what the kill leaves at the pet's name
  Bytes hiddenAfter;  // and at the hidden name, when it is kept
};

void PrintTo(const KilledAt& kill, std::ostream* out) { *out << kill.name; }

class KilledSaveLeaves : public testing::TestWithParam<KilledAt> {};

TEST_P(KilledSaveLeaves, ACopyTheNextRescueClearsOrAFileItKeepsAndNames) {
  const KilledAt& kill = GetParam();
  TempDir dir;
  const std::string path = OldPetIn(dir);
  const std::string hidden = pet::TemporaryNameFor(path);
  const int status = InChild([&] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    LoadAndRescue(path);
    int seen = 0;
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::Exchange && kill.gameSavedFirst) {
        WriteFile(path + ".new", GamesSave());
        fs::rename(path + ".new", path);
      }
      if (step == kill.step && ++seen == kill.occurrence) ::raise(SIGKILL);
      return 0;
    });
    pet::SavePet(path);
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_EQ(ReadFile(path), kill.petAfter);
  ASSERT_TRUE(fs::exists(hidden));

  // A dry run says what the rescue would, and changes nothing.
  const auto before = Snapshot(dir.Path().string());
  const CliRun dry = RunCli({"rescue", "--dry-run", path});
  EXPECT_EQ(Snapshot(dir.Path().string()), before);
  const CliRun run = RunCli({"rescue", path});
  switch (kill.next) {
    case Next::Cleared:
      EXPECT_EQ(dry.status, 0) << dry.err;
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(ReadFile(path), NewPet());
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
      return;
    case Next::KeptBySave:
      EXPECT_EQ(dry.status, 1);
      EXPECT_EQ(dry.err, "pellorin-cli: " + NoUnfinishedCopyInTheWay(path) + "\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "pellorin-cli: " + NoUnfinishedCopyInTheWay(path) + "\n");
      break;
    case Next::KeptWithNothingToWrite:
      // Nothing to rescue in the pet: a dry run looks no further.
      EXPECT_EQ(dry.status, 0) << dry.err;
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "pellorin-cli: " + NoUnfinishedCopyKept(path) + "\n");
      break;
  }
  EXPECT_EQ(ReadFile(path), kill.petAfter);
  EXPECT_EQ(ReadFile(hidden), kill.hiddenAfter);
  EXPECT_EQ(Snapshot(dir.Path().string()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KilledSaveLeaves,
    testing::Values(
        KilledAt{"BeforeItsFirstByte", SaveStep::WriteBlock, 1, false, Next::Cleared, OldPet(), {}},
        KilledAt{"WhileItWrites", SaveStep::WriteBlock, 2, false, Next::Cleared, OldPet(), {}},
        KilledAt{
            "WithTheCopyOnDisk", SaveStep::UnmarkTemporary, 1, false, Next::Cleared, OldPet(), {}},
        KilledAt{"WithTheCopyUnmarkedForTheExchange", SaveStep::Exchange, 1, false,
                 Next::KeptBySave, OldPet(), NewPet()},
        KilledAt{"AfterTheExchange", SaveStep::CheckReplaced, 1, false,
                 Next::KeptWithNothingToWrite, NewPet(), OldPet()},
        // The game's save, which the exchange took from the pet's name, is
        // never taken for the copy.
        KilledAt{"AfterTheGameSavedAndTheExchange", SaveStep::CheckReplaced, 1, true,
                 Next::KeptWithNothingToWrite, NewPet(), GamesSave()}),
    [](const auto& info) { return std::string(info.param.name); });

// The command line tells a failed save once, on standard error: its report
// on standard output gets no line saying the pet file was not changed.
TEST(FailedSave, IsToldOnceByTheCommandLine) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  CliRun run;
  {
    StepHook hook([](SaveStep step) { return step == SaveStep::WriteBlock ? ENOSPC : 0; });
    run = RunCli({"rescue", path});
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, ReadText(Fixture("runaway-rescued.txt")));
  EXPECT_EQ(run.err, "pellorin-cli: " + path + ": cannot write the new copy of the pet: " +
                         SystemText(ENOSPC) + "; the pet file is as it was\n");
  EXPECT_EQ(ReadFile(path), OldPet());
}

// --- Something else at the temporary's name ----------------------------------

struct InTheWay {
  const char* name;
  std::function<void(const std::string& at, const std::string& folder)> make;
};

void PrintTo(const InTheWay& thing, std::ostream* out) { *out << thing.name; }

class TemporaryNameTaken : public testing::TestWithParam<InTheWay> {};

TEST_P(TemporaryNameTaken, IsNamedAndLeftAloneNotTakenForAnotherSave) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  const std::string temporary = pet::TemporaryNameFor(path);
  WriteFile(path, OldPet());
  GetParam().make(temporary, dir.Path().string());
  const auto before = Snapshot(dir.Path().string());
  LoadAndRescue(path);

  EXPECT_EQ(FailureOf([&] { pet::SavePet(path); }),
            path + ": cannot be saved, because " + temporary +
                " is in the way: a folder, pipe, link or other thing that no save left there; "
                "move it away, then try again");
  EXPECT_EQ(Snapshot(dir.Path().string()), before);
  EXPECT_TRUE(fs::exists(fs::symlink_status(temporary)));
}

INSTANTIATE_TEST_SUITE_P(
    Things, TemporaryNameTaken,
    testing::Values(InTheWay{"Folder", [](const std::string& at,
                                          const std::string&) { fs::create_directory(at); }},
                    InTheWay{"Pipe",
                             [](const std::string& at, const std::string&) {
                               ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
                             }},
                    InTheWay{"LinkToAFile",
                             [](const std::string& at, const std::string& folder) {
                               WriteFile(folder + "/kept", Bytes(10, 7));
                               fs::create_symlink(folder + "/kept", at);
                             }},
                    InTheWay{"DanglingLink",
                             [](const std::string& at, const std::string& folder) {
                               fs::create_symlink(folder + "/nowhere", at);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two pets whose long names begin with the same 240 bytes have temporaries
// of their own: the save of one is not taken for a save of the other.
TEST(TemporaryName, OfLongNamesThatBeginAlikeIsEachPetsOwn) {
  TempDir dir;
  const std::string start(240, 'a');
  const std::string first = dir.File(start + "-first.pet");
  const std::string second = dir.File(start + "-second.pet");
  EXPECT_NE(pet::TemporaryNameFor(first), pet::TemporaryNameFor(second));
  for (const std::string& path : {first, second}) {
    const std::string name = fs::path(pet::TemporaryNameFor(path)).filename().string();
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(pet::IsTemporaryName(name)) << name;
  }

  // The first pet's save is under way, its temporary held ...
  WriteFile(first, OldPet());
  WriteFile(second, OldPet());
  LoadAndRescue(first);
  bool secondSaved = false;
  StepHook hook([&](SaveStep step) {
    if (step != SaveStep::WriteBlock || secondSaved) return 0;
    secondSaved = true;
    // ... while another run saves the second.
    EXPECT_EQ(InChild([&] {
                pet::InstalledSaveFaultHook = nullptr;
                pet::LoadPet(second);
                pet::RedistributeNeglect();
                pet::SavePet(second);
              }),
              0);
    return 0;
  });
  pet::SavePet(first);
  EXPECT_TRUE(secondSaved);
  EXPECT_EQ(ReadFile(first), NewPet());
  EXPECT_EQ(ReadFile(second), NewPet());
  EXPECT_EQ(dir.Entries().size(), 2u);
}

// Another user's file at the temporary's name is never removed, by root
// or the folder's owner either, whatever its mode and the folder's sticky
// bit: named as theirs, with what this rescuer may do about it, and left
// alone with the pet.
enum class RescuerIs { Root, FolderOwner, AnotherUser };

struct OthersFile {
  const char* name;
  RescuerIs rescuer;
  bool sticky;
  std::uint32_t fileMode;
};

void PrintTo(const OthersFile& file, std::ostream* out) { *out << file.name; }

class OthersFileInTheWay : public testing::TestWithParam<OthersFile> {};

TEST_P(OthersFileInTheWay, IsNamedAsTheirsAndLeftAlone) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to make the file, the folder and the pet other users'";
  }
  const OthersFile& file = GetParam();
  constexpr uid_t Theirs = 4001, OtherUser = 4002, FolderOwner = 4003;
  const uid_t rescuer = file.rescuer == RescuerIs::Root          ? 0
                        : file.rescuer == RescuerIs::FolderOwner ? FolderOwner
                                                                 : OtherUser;
  TempDir dir;
  const fs::path folder = dir.Path() / "shared";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), FolderOwner, FolderOwner), 0);
  ASSERT_EQ(::chmod(folder.c_str(), file.sticky ? 01777 : 0777), 0);
  const std::string path = (folder / "Whiskers.pet").string();
  const std::string temporary = pet::TemporaryNameFor(path);
  WriteFile(path, OldPet());
  ASSERT_EQ(::chown(path.c_str(), rescuer, rescuer), 0);
  WriteFile(temporary, Bytes(100, 1));
  ASSERT_EQ(::chown(temporary.c_str(), Theirs, Theirs), 0);
  ASSERT_EQ(::chmod(temporary.c_str(), file.fileMode), 0);
  const std::string said = dir.File("said");
  WriteFile(said, {});
  ASSERT_EQ(::chmod(said.c_str(), 0666), 0);

  const int status = InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(rescuer) != 0 || ::setuid(rescuer) != 0) {
      ::_exit(3);
    }
    LoadAndRescue(path);
    const std::string message = FailureOf([&] { pet::SavePet(path); });
    WriteFile(said, Bytes(message.begin(), message.end()));
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const Bytes message = ReadFile(said);
  // Only another user in a sticky folder is kept from removing it.
  const bool keptOut = file.sticky && file.rescuer == RescuerIs::AnotherUser;
  EXPECT_EQ(std::string(message.begin(), message.end()),
            path + ": cannot be saved, because " + temporary +
                ", a file of user 4001, is in the way (perhaps left by a rescue of theirs, "
                "running or interrupted), and a rescue never removes another user's file; " +
                (keptOut ? "in this folder only they, the folder's owner or an administrator "
                           "may remove it: ask user 4001 to remove it, then try again"
                         : "ask user 4001 whether it is still needed, remove it (or let them) "
                           "if not, then try again"));
  EXPECT_EQ(ReadFile(path), OldPet());
  EXPECT_EQ(ReadFile(temporary), Bytes(100, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Rescuers, OthersFileInTheWay,
    testing::Values(OthersFile{"RootStickyPlain", RescuerIs::Root, true, 0644},
                    OthersFile{"RootStickyUnreadable", RescuerIs::Root, true, 0600},
                    OthersFile{"RootPlain", RescuerIs::Root, false, 0644},
                    OthersFile{"RootUnreadable", RescuerIs::Root, false, 0600},
                    OthersFile{"FolderOwnerStickyPlain", RescuerIs::FolderOwner, true, 0644},
                    OthersFile{"FolderOwnerStickyUnreadable", RescuerIs::FolderOwner, true, 0600},
                    OthersFile{"FolderOwnerPlain", RescuerIs::FolderOwner, false, 0644},
                    OthersFile{"FolderOwnerUnreadable", RescuerIs::FolderOwner, false, 0600},
                    OthersFile{"AnotherUserStickyPlain", RescuerIs::AnotherUser, true, 0644},
                    OthersFile{"AnotherUserStickyUnreadable", RescuerIs::AnotherUser, true, 0600},
                    OthersFile{"AnotherUserPlain", RescuerIs::AnotherUser, false, 0644},
                    OthersFile{"AnotherUserUnreadable", RescuerIs::AnotherUser, false, 0600}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What a rescue cannot do to the pet file itself ---------------------------

// A pet marked immutable or append-only cannot be replaced, by root either:
// refused at the load, naming the mark, before anything is written, though
// show and a dry run may read it; also when a link was chosen.
struct ForbiddingMark {
  const char* name;
  int flag;
  const char* words;
  bool throughLink;
};

void PrintTo(const ForbiddingMark& mark, std::ostream* out) { *out << mark.name; }

class MarkedPet : public testing::TestWithParam<ForbiddingMark> {};

TEST_P(MarkedPet, IsRefusedAtTheLoadNamingTheMark) {
  const ForbiddingMark mark = GetParam();
  TempDir dir;
  const std::string pet = OldPetIn(dir);
  std::string path = pet;
  if (mark.throughLink) {
    path = dir.File("Link.pet");
    fs::create_symlink(pet, path);
  }
  const int descriptor = ::open(pet.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  int flags = 0;
  const bool marked = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags |= mark.flag, ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
  if (!marked) {
    ::close(descriptor);
    GTEST_SKIP() << "cannot mark a file " << mark.words
                 << " here (needs root and a file system with chattr flags, such as ext4)";
  }
  const std::vector<std::string> before = dir.Entries();
  const std::string message = FailureOf([&] { pet::LoadPet(path); });
  const std::vector<std::string> after = dir.Entries();
  const CliRun run = RunCli({"rescue", path});
  const std::string read = FailureOf([&] { pet::LoadPet(path, pet::LoadFor::Reading); });
  flags &= ~mark.flag;
  ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
  ::close(descriptor);
  const std::string refusal = path + ": the pet file is marked " + mark.words +
                              ", so nothing may replace it; remove the mark (as root: chattr " +
                              (mark.flag == FS_APPEND_FL ? "-a" : "-i") + ") and try again";
  EXPECT_EQ(message, refusal);
  EXPECT_EQ(after, before);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "pellorin-cli: " + refusal + "\n");
  EXPECT_EQ(read, "");
  EXPECT_EQ(ReadFile(pet), OldPet());
  EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, MarkedPet,
    testing::Values(ForbiddingMark{"Immutable", FS_IMMUTABLE_FL, "immutable", false},
                    ForbiddingMark{"AppendOnly", FS_APPEND_FL, "append-only", false},
                    ForbiddingMark{"AppendOnlyThroughALink", FS_APPEND_FL, "append-only", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A pet file with other names (hard links): the rescue replaces it under
// the name chosen, and says that the others keep the old pet.
TEST(HardLinkedPet, IsRescuedUnderItsNameAndTheOtherNamesAreToldOf) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  fs::create_hard_link(path, dir.File("Backup.pet"));
  const CliRun one = RunCli({"rescue", path});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err, "pellorin-cli: " + path +
                         ": the rescued pet is in place under this name, but the pet file had 1 "
                         "other name (a hard link), which keeps the pet as it was before the "
                         "rescue\n");
  EXPECT_EQ(ReadFile(path), NewPet());
  EXPECT_EQ(ReadFile(dir.File("Backup.pet")), OldPet());

  // The old pet, under two more names.
  const std::string backup = dir.File("Backup.pet");
  fs::create_hard_link(backup, dir.File("Copy1.pet"));
  fs::create_hard_link(backup, dir.File("Copy2.pet"));
  pet::LoadPet(backup);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  EXPECT_EQ(FailureOf([&] { pet::SavePet(backup); }),
            backup +
                ": the rescued pet is in place under this name, but the pet file had 2 other "
                "names (hard links), which keep the pet as it was before the rescue");
  EXPECT_EQ(ReadFile(backup), NewPet());
  EXPECT_EQ(ReadFile(dir.File("Copy1.pet")), OldPet());
  EXPECT_EQ(ReadFile(dir.File("Copy2.pet")), OldPet());
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{"Backup.pet", "Copy1.pet", "Copy2.pet", "Whiskers.pet"}));
}

// --- Everything true once the rescued pet is in place -----------------------

// What fails or is found after the replace, in any combination: the old pet
// that cannot be removed (the disk returning EIO), a program that opens the
// old pet for writing as it is replaced, the folder's flush refused, and a
// hard link that keeps the old pet.
struct AfterReplace {
  const char* name;
  bool removalFails;
  bool writerOpens;
  bool flushFails;
  bool hardLink;
};

void PrintTo(const AfterReplace& after, std::ostream* out) { *out << after.name; }

class TrueAfterReplace : public testing::TestWithParam<AfterReplace> {
 protected:
  // Each part in the words it has alone, in the order the save tells them.
  std::string Expected() const {
    const AfterReplace after = GetParam();
    std::vector<std::string> parts;
    if (after.removalFails) {
      parts.push_back(path_ + ": cannot remove " + temporary_ +
                      ", the pet file as it was before: " + SystemText(EIO) +
                      "; the rescued pet is in place; remove " + temporary_ + " by hand");
    }
    if (after.writerOpens) {
      parts.push_back(path_ +
                      ": the rescued pet is in place, but another program opened the old pet "
                      "file for writing just as it was replaced (is the game still running?), "
                      "so what it writes there is lost; close the game, then check the pet in "
                      "it");
    }
    if (after.hardLink) {
      parts.push_back(path_ +
                      ": the rescued pet is in place under this name, but the pet file had 1 "
                      "other name (a hard link), which keeps the pet as it was before the "
                      "rescue");
    }
    if (after.flushFails) parts.push_back(FolderFlushFailed(path_));
    std::string message = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
      message += "; also, " + parts[i].substr(path_.size() + 2);
    }
    return message;
  }

  // Runs rescue with the failures of the case made; the game that opened
  // the old pet, if any, is done by the end.
  void WithFailures(const std::function<void()>& rescue) {
    const AfterReplace after = GetParam();
    WriteFile(path_, OldPet());
    if (after.hardLink) fs::create_hard_link(path_, dir_.File("Backup.pet"));
    // The game looked the pet up before the exchange, and opens it after.
    const int found = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(found, 0);
    const std::string throughIt =
        "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(found);
    std::optional<GameSave> game;
    {
      StepHook hook([&](SaveStep step) {
        if (step == SaveStep::RemoveReplaced) {
          if (after.writerOpens && !game) {
            game.emplace(throughIt, true, [&] { WriteFile(throughIt, GamesSave()); });
          }
          if (after.removalFails) return EIO;
        }
        if (step == SaveStep::SyncFolder && after.flushFails) return EIO;
        return 0;
      });
      rescue();
    }
    if (game) {
      EXPECT_TRUE(game->Finish());
    }
    ::close(found);
    EXPECT_EQ(ReadFile(path_), NewPet());
    std::vector<std::string> entries{"Whiskers.pet"};
    if (after.removalFails) entries.insert(entries.begin(), ".Whiskers.pet~pellorin-save");
    if (after.hardLink) entries.insert(entries.end() - 1, "Backup.pet");
    EXPECT_EQ(dir_.Entries(), entries);
  }

  TempDir dir_;
  const std::string path_ = dir_.File("Whiskers.pet");
  const std::string temporary_ = pet::TemporaryNameFor(path_);
};

TEST_P(TrueAfterReplace, IsAllToldInOneMessageByTheSave) {
  std::string message;
  WithFailures([&] {
    LoadAndRescue(path_);
    message = FailureOf([&] { pet::SavePet(path_); });
  });
  EXPECT_EQ(message, Expected());
}

TEST_P(TrueAfterReplace, IsAllToldInTheSameWordsByTheCommandLine) {
  CliRun run{};
  WithFailures([&] { run = RunCli({"rescue", path_}); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pellorin-cli: " + Expected() + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, TrueAfterReplace,
    testing::Values(AfterReplace{"Removal", true, false, false, false},
                    AfterReplace{"Writer", false, true, false, false},
                    AfterReplace{"Flush", false, false, true, false},
                    AfterReplace{"HardLink", false, false, false, true},
                    AfterReplace{"RemovalAndFlush", true, false, true, false},
                    AfterReplace{"RemovalAndWriter", true, true, false, false},
                    AfterReplace{"RemovalAndHardLink", true, false, false, true},
                    AfterReplace{"FlushAndHardLink", false, false, true, true},
                    AfterReplace{"WriterAndFlush", false, true, true, false},
                    AfterReplace{"RemovalFlushAndHardLink", true, false, true, true},
                    AfterReplace{"WriterFlushAndHardLink", false, true, true, true},
                    AfterReplace{"All", true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Short writes ------------------------------------------------------------

// A write the system cuts short is followed by another, whose failure gives
// the real reason: here a file size limit, with space free on the disk.
TEST(ShortWrite, IsFollowedByAnotherThatTellsTheRealError) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  const std::string said = dir.File("said");
  WriteFile(path, OldPet());
  LoadAndRescue(path);
  const int status = InChild([&] {
    // The second block ends past the limit: cut short, then refused.
    const rlimit limit{3000, 3000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string message = FailureOf([&] { pet::SavePet(path); });
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    WriteFile(said, Bytes(message.begin(), message.end()));
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const Bytes message = ReadFile(said);
  EXPECT_EQ(std::string(message.begin(), message.end()),
            path + ": cannot write the new copy of the pet: " + SystemText(EFBIG) +
                "; the pet file is as it was");
  EXPECT_EQ(ReadFile(path), OldPet());
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Whiskers.pet", "said"}));
}

// --- Folders that do not let the pet be replaced -----------------------------

constexpr char StickyRefusal[] =
    "the pet file belongs to another user, and its folder lets only a file's owner replace it, "
    "so the pet file cannot be replaced; rescue it as its owner";

struct FolderRefusal {
  const char* name;
  int error;  // what the check of the folder finds
  const char* problem;
};

void PrintTo(const FolderRefusal& refusal, std::ostream* out) { *out << refusal.name; }

class FolderRefuses : public testing::TestWithParam<FolderRefusal> {};

// Refused at the load, before any stat is shown or byte written, with what
// is true of the folder.
TEST_P(FolderRefuses, TheRescueAtTheLoadWithTheReason) {
  TempDir dir;
  const std::string path = OldPetIn(dir);
  StepHook hook([](SaveStep step) { return step == SaveStep::CheckFolder ? GetParam().error : 0; });
  EXPECT_EQ(FailureOf([&] { pet::LoadPet(path); }), path + ": " + GetParam().problem);
  EXPECT_EQ(FailureOf([&] { pet::LoadPet(path, pet::LoadFor::Reading); }), "");
  EXPECT_EQ(ReadFile(path), OldPet());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FolderRefuses,
    testing::Values(
        FolderRefusal{"ReadOnlyFileSystem", EROFS,
                      "the pet file is on a read-only disk or file system, so it cannot be "
                      "replaced; make the disk writable and try again"},
        FolderRefusal{"NoWritePermission", EACCES,
                      "the pet file's folder does not allow writing, so the pet file cannot be "
                      "replaced; allow writing to the folder and try again"},
        FolderRefusal{"StickyFolderOthersFile", EPERM, StickyRefusal}),
    [](const auto& info) { return std::string(info.param.name); });

// A real sticky folder: someone else's pet in it is refused at the load,
// though the folder and the pet allow everyone to write.
TEST(FolderRefuses, SomeoneElsesPetInAStickyFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs a second user: only root can make a file someone else's";
  }
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all | fs::perms::sticky_bit);
  const std::string path = dir.File("Whiskers.pet");
  const std::string said = dir.File("said");
  WriteFile(path, OldPet());
  fs::permissions(path, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                           fs::perms::others_exec));
  const int status = InChild([&] {
    // nobody, as scripts/test-as-user.sh runs the suite.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) throw std::runtime_error("setuid");
    const std::string message = FailureOf([&] { pet::LoadPet(path); });
    WriteFile(said, Bytes(message.begin(), message.end()));
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const Bytes message = ReadFile(said);
  EXPECT_EQ(std::string(message.begin(), message.end()), path + ": " + StickyRefusal);
  EXPECT_EQ(ReadFile(path), OldPet());
}

}  // namespace

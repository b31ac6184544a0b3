// Hostile files and paths through pellorin-cli rescue: each ends with a
// message that names the path and the problem, and changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "cli/cli.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
namespace fs = std::filesystem;

CliRun Rescue(const std::string& path) { return RunCli({"rescue", path}); }

struct Hostile {
  const char* name;
  // Prepares the folder and returns the path to give pellorin-cli.
  std::function<std::string(const TempDir& dir)> prepare;
  // What pellorin-cli says after "pellorin-cli: PATH: ".
  std::string problem;
};

void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }

std::string WithPet(const TempDir& dir, const std::string& name, std::size_t size) {
  WriteFile(dir.File(name), MakePet(size, Runaway));
  return dir.File(name);
}

const Hostile HostileInputs[] = {
    {"Empty", [](const TempDir& dir) { return WithPet(dir, "Empty.pet", 0); },
     "is too short to be a pet file (0 bytes; a pet file has at least 3332)"},
    {"ShorterThanTheStatTable",
     [](const TempDir& dir) { return WithPet(dir, "Short.pet", pet::MinimumPetSize - 1); },
     "is too short to be a pet file (3331 bytes; a pet file has at least 3332)"},
    {"OneBytePastTheImage",
     [](const TempDir& dir) { return WithPet(dir, "Huge.pet", pet::ImageCapacity + 1); },
     "is too large to be a pet file (2000001 bytes; the limit is 2000000)"},
    {"Folder",
     [](const TempDir& dir) {
       fs::create_directory(dir.Path() / "Folder.pet");
       return dir.File("Folder.pet");
     },
     "is a folder, not a pet file"},
    {"Pipe",
     [](const TempDir& dir) {
       ::mkfifo(dir.File("Pipe.pet").c_str(), 0644);
       return dir.File("Pipe.pet");
     },
     "is not a pet file but a device, pipe or socket"},
    // Endless: a load that did not refuse it would read until killed.
    {"EndlessDevice", [](const TempDir&) { return std::string("/dev/zero"); },
     "is not a pet file but a device, pipe or socket"},
    {"DanglingLink",
     [](const TempDir& dir) {
       fs::create_symlink(dir.File("Gone.pet"), dir.File("Link.pet"));
       return dir.File("Link.pet");
     },
     "is a link to a file that does not exist (any more)"},
    {"Missing", [](const TempDir& dir) { return dir.File("Nobody.pet"); },
     "cannot open the pet file: No such file or directory (error 2)"},
    {"LeftoverOfAKilledSave",
     [](const TempDir& dir) { return WithPet(dir, ".Whiskers.pet~pellorin-save", 5500); },
     "is an unfinished copy left by an interrupted save, not a pet file; open the pet file "
     "itself"},
};

class HostileInput : public testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, FailsWithAClearMessageAndChangesNothing) {
  TempDir dir;
  const std::string path = GetParam().prepare(dir);
  const auto before = Snapshot(dir.Path().string());

  // A load that waited on the pipe or read the device forever would end here.
  ::alarm(60);
  const CliRun run = Rescue(path);
  ::alarm(0);

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.err, "pellorin-cli: " + path + ": " + GetParam().problem + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Snapshot(dir.Path().string()), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInput, testing::ValuesIn(HostileInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// What a rescue in a folder that may not be written tells every user, root
// included, before it shows any stats.
std::string FolderRefusal(const std::string& path) {
  return "pellorin-cli: " + path +
         ": the pet file's folder does not allow writing, so the pet file cannot be replaced; "
         "allow writing to the folder and try again\n";
}

// The pet can be read but its folder not written: the rescue is refused at
// the load and the folder stays as it was.
TEST(HostileInput, AFolderWithoutWritePermissionIsRefusedBeforeAnyStats) {
  TempDir dir;
  const std::string path = WithPet(dir, "Whiskers.pet", 5500);
  fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = Snapshot(dir.Path().string());

  const CliRun run = Rescue(path);

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, FolderRefusal(path));
  EXPECT_EQ(Snapshot(dir.Path().string()), before);
}

// As an ordinary user, where the system itself enforces the folder's
// permission. Needs root to become that user.
TEST(HostileInput, AFolderAnOrdinaryUserMayNotWriteIsRefusedAlike) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user";
  constexpr uid_t Nobody = 65534;
  TempDir dir;
  const std::string path = WithPet(dir, "Whiskers.pet", 5500);
  // The user owns the pet but not the folder, which others may only enter.
  ASSERT_EQ(::chown(path.c_str(), Nobody, Nobody), 0);
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const auto before = Snapshot(dir.Path().string());

  const int status = InChild([&] {
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(3);
    const CliRun run = Rescue(path);
    const bool asExpected =
        run.status == cli::ExitSomeFailed && run.out.empty() && run.err == FolderRefusal(path);
    if (!asExpected) ::_exit(2);
  });

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: wrong report or message, 3: cannot switch user";
  EXPECT_EQ(Snapshot(dir.Path().string()), before);
}

struct Name {
  const char* name;
  std::string fileName;
};

void PrintTo(const Name& name, std::ostream* out) { *out << name.name; }

class UnusualName : public testing::TestWithParam<Name> {};

TEST_P(UnusualName, IsRescuedLikeAnyOther) {
  TempDir dir;
  const Bytes original = MakePet(5500, Runaway);
  const std::string path = dir.File(GetParam().fileName);
  WriteFile(path, original);

  const CliRun run = Rescue(path);

  EXPECT_EQ(run.status, cli::ExitAllHandled) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(path), MakePet(5500, RunawayRescued));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().fileName});
}

INSTANTIATE_TEST_SUITE_P(Names, UnusualName,
                         testing::Values(Name{"SpacesAndNonAscii", "Mörkö the Brave ☺ Ünïcødé.pet"},
                                         // The longest name a file may have; its temporary must
                                         // still fit.
                                         Name{"LongestFileName", std::string(251, 'w') + ".pet"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

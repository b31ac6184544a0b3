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
#include "tests/cli/cli_run.h"
#include "tests/faults/fault_support.h"
#include "tests/hostile_inputs.h"

namespace {

using namespace testing_support;
using namespace fault_support;
namespace fs = std::filesystem;

CliRun Rescue(const std::string& path) { return RunCli({"rescue", path}); }

std::string WithPet(const TempDir& dir, const std::string& name, std::size_t size) {
  WriteFile(dir.File(name), MakePet(size, Runaway));
  return dir.File(name);
}

// The inputs the core refuses on every system, and two more that a path
// given on a command line meets.
std::vector<HostileInput> CommandLineInputs() {
  std::vector<HostileInput> inputs = HostileInputs();
  inputs.push_back({"DanglingLink",
                    [](const TempDir& dir) {
                      fs::create_symlink(dir.File("Gone.pet"), dir.File("Link.pet"));
                      return dir.File("Link.pet");
                    },
                    std::errc::no_such_file_or_directory,
                    "is a link to a file that does not exist (any more)"});
  inputs.push_back(
      {"LeftoverOfAKilledSave",
       [](const TempDir& dir) { return WithPet(dir, ".Whiskers.pet~pellorin-save", 5500); },
       std::errc::invalid_argument,
       "is an unfinished copy left by an interrupted save, not a pet file; open the pet file "
       "itself"});
  return inputs;
}

class HostileCliInput : public testing::TestWithParam<HostileInput> {};

TEST_P(HostileCliInput, FailsWithAClearMessageAndChangesNothing) {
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

INSTANTIATE_TEST_SUITE_P(Inputs, HostileCliInput, testing::ValuesIn(CommandLineInputs()),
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
  const Bytes original = OldPet();
  const std::string path = dir.File(GetParam().fileName);
  WriteFile(path, original);

  const CliRun run = Rescue(path);

  EXPECT_EQ(run.status, cli::ExitAllHandled) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(path), NewPet());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().fileName});
}

INSTANTIATE_TEST_SUITE_P(Names, UnusualName,
                         testing::Values(Name{"SpacesAndNonAscii", "Mörkö the Brave ☺ Ünïcødé.pet"},
                                         // The longest name a file may have; its temporary must
                                         // still fit.
                                         Name{"LongestFileName", std::string(251, 'w') + ".pet"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Runs the command line inside the test process, with string streams in place of the terminal, and
 * checks the exit status, both outputs and the bytes left in the pet file. Tests that need a pet
 * work on a copy of a fixture in a temporary folder, so the fixture stays intact as the reference
 * to compare with. The usage, help and version tests need no file.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/test_files.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

CliRun RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

class PellorinCli : public testing::Test {
 protected:
  // Without an error code argument copy_file throws on failure, also when the target exists, so
  // each name can be used once in a test.
  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string path = dir_.File(name);
    fs::copy_file(Fixture(fixture), path);
    return path;
  }
  TempDir dir_;
};

TEST_F(PellorinCli, RescuePrintsTheReportAndRewritesThePet) {
  const std::string path = Copy("runaway.pet", "Whiskers the Brave.pet");
  const CliRun run = RunCli({"rescue", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  EXPECT_EQ(run.out, ReadText(Fixture("runaway-rescued.txt")));
  EXPECT_EQ(run.err, "");
  // Decoded from the file again, so a right report over a failed write still fails.
  EXPECT_EQ(StatsOf(ReadFile(path)), (StatValues{100, 100, 50, 3, 50, 0, 35, 0, 12}));
}

TEST_F(PellorinCli, DryRunPrintsTheSameReportAndWritesNothing) {
  const std::string path = Copy("runaway.pet", "pet.pet");
  const CliRun run = RunCli({"rescue", "--dry-run", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  EXPECT_EQ(run.out, ReadText(Fixture("runaway-rescued.txt")));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(PellorinCli, ShowReadsAReadOnlyPetAndNeverWrites) {
  const std::string path = Copy("runaway.pet", "pet.pet");
  // Replaces the whole mode. Root can write regardless, so the byte comparison below is what
  // counts there.
  fs::permissions(path, fs::perms::owner_read);
  const CliRun run = RunCli({"show", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  const std::string report = ReadText(Fixture("runaway-rescued.txt"));
  // From the first dashes up to the new stats: with finds at 9 and 120, substr takes 111
  // characters from 9.
  EXPECT_EQ(run.out, report.substr(report.find("--------"),
                                   report.find("new info") - report.find("--------")));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(PellorinCli, HandlesEveryPetAndReportsEachFailure) {
  const std::string first = Copy("content.pet", "first.pet");
  const std::string missing = dir_.File("missing.pet");
  const std::string last = Copy("runaway.pet", "last.pet");

  // The missing pet stands in the middle to show that a failure does not stop the pets after it.
  const CliRun run = RunCli({"rescue", first, missing, last});

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  // With neglect already 0, the report ends after the old stats.
  const std::string content =
      "old info\n--------\n80 energy\n60 fullness\n20 fatness\n"
      "0 sickness\n10 catnipped\n2 fleas\n40 horniness\n0 neglect\n"
      "255 age\n \n \n";
  // Several pets each get a path heading, even the one that fails; a single pet gets none.
  EXPECT_EQ(run.out, first + ":\n" + content + missing + ":\n" + last + ":\n" +
                         ReadText(Fixture("runaway-rescued.txt")));
  EXPECT_EQ(run.err, "pellorin-cli: " + missing +
                         ": cannot open the pet file: No such file or directory (error 2)\n");
  EXPECT_EQ(StatsOf(ReadFile(last))[pet::Neglect], 0);
}

struct UsageCase {
  std::vector<std::string> args;
  const char* mentions;
};

// GoogleTest finds this by argument type, so it must stay in the type's namespace.
void PrintTo(const UsageCase& usage, std::ostream* out) { *out << usage.mentions; }

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitWithTwoAndSayWhatIsWrong) {
  const CliRun run = RunCli(GetParam().args);
  EXPECT_EQ(run.status, cli::ExitUsage);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().mentions), std::string::npos) << run.err;
}

// The last case shows that an option rescue accepts is still refused by show.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    testing::Values(UsageCase{{}, "missing command"},
                    UsageCase{{"fix", "a.pet"}, "unknown command"},
                    UsageCase{{"rescue"}, "no pet file given"},
                    UsageCase{{"rescue", "--force", "a.pet"}, "unknown option '--force'"},
                    UsageCase{{"show", "--dry-run", "a.pet"}, "unknown option '--dry-run'"}));

TEST(PellorinCliInfo, HelpAndVersionGoToStandardOutput) {
  const CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, cli::ExitAllHandled);
  EXPECT_NE(help.out.find("pellorin-cli rescue [--dry-run] PET..."), std::string::npos);
  const CliRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, cli::ExitAllHandled);
  // Searching backwards from 0 can match only at the start, so this is a prefix test that leaves
  // the version open.
  EXPECT_EQ(version.out.rfind("pellorin-cli ", 0), 0u);
}

}  // namespace

#include "cli/cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/test_files.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

class PellorinCli : public testing::Test {
 protected:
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
  EXPECT_EQ(StatsOf(ReadFile(path)), RunawayRescued);
}

TEST_F(PellorinCli, DryRunReadsAReadOnlyPetPrintsTheSameReportAndSaysNothingWasWritten) {
  const std::string path = Copy("runaway.pet", "pet.pet");
  fs::permissions(path, fs::perms::owner_read);
  const CliRun run = RunCli({"rescue", "--dry-run", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  EXPECT_EQ(run.out, ReadText(Fixture("runaway-rescued.txt")));
  EXPECT_EQ(run.err, "pellorin-cli: " + path + ": dry run, nothing was written\n");
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

// A folder that may not be written still lets the pets in it be looked at.
TEST_F(PellorinCli, ShowAndDryRunWorkInAFolderThatMayNotBeWritten) {
  const std::string path = Copy("runaway.pet", "pet.pet");
  fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(RunCli({"show", path}).status, cli::ExitAllHandled);
  const CliRun dryRun = RunCli({"rescue", "--dry-run", path});
  EXPECT_EQ(dryRun.status, cli::ExitAllHandled);
  EXPECT_EQ(dryRun.out, ReadText(Fixture("runaway-rescued.txt")));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(PellorinCli, ShowReadsAReadOnlyPetAndNeverWrites) {
  const std::string path = Copy("runaway.pet", "pet.pet");
  fs::permissions(path, fs::perms::owner_read);
  const CliRun run = RunCli({"show", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  const std::string report = ReadText(Fixture("runaway-rescued.txt"));
  EXPECT_EQ(run.out, report.substr(report.find("--------"),
                                   report.find("new info") - report.find("--------")));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(PellorinCli, HandlesEveryPetAndReportsEachFailure) {
  const std::string first = Copy("content.pet", "first.pet");
  const std::string missing = dir_.File("missing.pet");
  const std::string last = Copy("runaway.pet", "last.pet");

  const CliRun run = RunCli({"rescue", first, missing, last});

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  const std::string content =
      "old info\n--------\n80 energy\n60 fullness\n20 fatness\n"
      "0 sickness\n10 catnipped\n2 fleas\n40 horniness\n0 neglect\n"
      "255 age\n \n \n";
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

void PrintTo(const UsageCase& usage, std::ostream* out) { *out << usage.mentions; }

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitWithTwoAndSayWhatIsWrong) {
  const CliRun run = RunCli(GetParam().args);
  EXPECT_EQ(run.status, cli::ExitUsage);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().mentions), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    testing::Values(UsageCase{{}, "missing command"},
                    UsageCase{{"fix", "a.pet"}, "unknown command"},
                    UsageCase{{"rescue"}, "no pet file given"},
                    UsageCase{{"rescue", "--force", "a.pet"}, "unknown option '--force'"},
                    UsageCase{{"show", "--dry-run", "a.pet"}, "unknown option '--dry-run'"}));

class HelpRequest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HelpRequest, PrintsTheUsageToStandardOutputAndSucceeds) {
  const CliRun help = RunCli(GetParam());
  EXPECT_EQ(help.status, cli::ExitAllHandled);
  EXPECT_EQ(help.out.rfind("Usage: pellorin-cli rescue [--dry-run] PET...\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
}

INSTANTIATE_TEST_SUITE_P(Ways, HelpRequest,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"-h"},
                                         std::vector<std::string>{"rescue", "--help"},
                                         std::vector<std::string>{"rescue", "--dry-run", "-h"},
                                         std::vector<std::string>{"show", "--help", "a.pet"}));

TEST(PellorinCliInfo, VersionGoesToStandardOutput) {
  const CliRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, cli::ExitAllHandled);
  EXPECT_EQ(version.out.rfind("pellorin-cli ", 0), 0u);
}

// The real program with its standard output on a full device: the report
// is lost, so the run fails, says why, and a rescue leaves the pet alone.
struct LostReport {
  const char* command;
  const char* action;
};

void PrintTo(const LostReport& lost, std::ostream* out) { *out << lost.command; }

class ReportToAFullDevice : public testing::TestWithParam<LostReport> {};

TEST_P(ReportToAFullDevice, FailsWithStatusOneAndSaysWhy) {
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  fs::copy_file(Fixture("runaway.pet"), path);
  const std::string errors = dir.File("errors.txt");
  const std::string command =
      std::string(PELLORIN_CLI) + " " + GetParam().command + " " + path + " >/dev/full 2>" + errors;

  const int status = std::system(command.c_str());

  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), cli::ExitSomeFailed);
  EXPECT_EQ(ReadText(errors), "pellorin-cli: " + path + ": cannot " + GetParam().action +
                                  ": No space left on device (error 28)\n");
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReportToAFullDevice,
    testing::Values(LostReport{"show", "write the report to standard output"},
                    LostReport{"rescue",
                               "write the report to standard output, so the pet file was left "
                               "as it was"}),
    [](const auto& info) { return std::string(info.param.command); });

}  // namespace

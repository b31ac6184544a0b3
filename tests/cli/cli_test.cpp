/*
 * Exercises the commands of pellorin-cli end to end, checking exit status, output text and the
 * bytes left on disk. A test puts a fixture or a made pet into a TempDir, runs a command on it and
 * compares the results with fixtures or spelled-out text. RunCli serves where this process will
 * do, RunCliInChild forks so that the run can change its user, and the tests of a failing standard
 * output start the real program at PELLORIN_CLI. The parameterized suites keep their cases in
 * tables, some with placeholders such as HIDDEN or ADOPTED that are filled in once the temporary
 * paths are known.
 */
#include "cli/cli.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "cli/quoted_path.h"
#include "pet/temporary_name.h"

#include "tests/cli/cli_run.h"
#include "tests/test_files.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// MakePet's bytes at 792, as capped.pet's, are no version the game writes.
const std::string MakePetNote =
    "checksums not checked: the version at offset 792 is 0xF2CDA883, not 0x0ACB0002 or "
    "0x0ACB0003 as the game writes; the game may refuse this pet anyway";

// Gives a test a folder of its own, so pets written by one test are not seen by another.
class PellorinCli : public testing::Test {
 protected:
  // Returns the full path of the copy, ready to be a command-line argument. fs::copy_file throws
  // if the target exists, so two copies within one test need different names.
  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string path = dir_.File(name);
    fs::copy_file(Fixture(fixture), path);
    return path;
  }
  TempDir dir_;
};

// The name has spaces in it, and it must still reach the command as one argument. With a single
// pet the output is the bare report: no header line with the path comes first, unlike in the tests
// with several pets.
TEST_F(PellorinCli, RescuePrintsTheReportAndRewritesThePet) {
  const std::string path = Copy("runaway.pet", "Whiskers the Brave.pet");
  const CliRun run = RunCli({"rescue", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  EXPECT_EQ(run.out, ReadText(Fixture("runaway-rescued.txt")));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(StatsOf(ReadFile(path)), RunawayRescued);
}

// A folder that may not be written still lets the pets in it be looked at.
TEST_F(PellorinCli, ShowWorksInAFolderThatMayNotBeWritten) {
  const std::string path = Copy("runaway.pet", "pet.pet");
  // Read and execute permission let the pet be found and opened, but no file be created beside it.
  // A show that needed a temporary file or a writable folder would fail here.
  fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  const CliRun run = RunCli({"show", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

TEST_F(PellorinCli, ShowReadsAReadOnlyPetAndNeverWrites) {
  const std::string path = Copy("runaway.pet", "pet.pet");
  fs::permissions(path, fs::perms::owner_read);
  const CliRun run = RunCli({"show", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  const std::string report = ReadText(Fixture("runaway-rescued.txt"));
  // The fixture holds the rescue's report, an "old info" block followed by a "new info" block.
  // Show prints the first block without its title, so the expected text runs from the first dashes
  // up to "new info", the length being the difference of the two offsets.
  EXPECT_EQ(run.out, report.substr(report.find("--------"),
                                   report.find("new info") - report.find("--------")));
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

// The missing pet stands between two good ones, so the run has to carry on after a failure and
// still end with the failure status.
TEST_F(PellorinCli, HandlesEveryPetAndReportsEachFailure) {
  const std::string first = Copy("content.pet", "first.pet");
  const std::string missing = dir_.File("missing.pet");
  const std::string last = Copy("runaway.pet", "last.pet");

  // With more than one pet named, each report on standard output follows a header line of the path
  // and a colon.
  const CliRun run = RunCli({"rescue", first, missing, last});

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  const std::string content =
      "old info\n--------\n80 energy\n60 fullness\n20 fatness\n"
      "0 sickness\n10 catnipped\n2 fleas\n40 horniness\n0 neglect\n"
      "255 age\n \n \n";
  // The pet that failed has no header line: nothing of it is on standard
  // output, so no header stands there without its report.
  EXPECT_EQ(run.out,
            first + ":\n" + content + last + ":\n" + ReadText(Fixture("runaway-rescued.txt")));
  // The messages come in the order of the arguments. The pet without neglect is worth a line but
  // is no failure; the status above comes from the missing pet.
  EXPECT_EQ(run.err, "pellorin-cli: " + first +
                         ": has no neglect, so the pet file was left as it was\n" +
                         "pellorin-cli: " + missing +
                         ": cannot open the pet file: No such file or directory (error 2)\n");
  // The pet after the failed one was really rescued on disk, not merely reported.
  EXPECT_EQ(StatsOf(ReadFile(last))[pet::Neglect], 0);
}

// Laid out as the game writes it, so its checksums are written anew.
TEST_F(PellorinCli, RescuesAFullPetTheGameChecksWithNeglectZero) {
  // The whole file is compared, not just its stats, so a checksum left stale or a stray changed
  // byte fails the test.
  const std::string path = Copy("full.pet", "Full.pet");
  const CliRun run = RunCli({"rescue", path});
  EXPECT_EQ(run.status, cli::ExitAllHandled);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("full-rescued.pet")));
}

// A pet the load refuses is refused by every command, with nothing
// reported, and left as it was: one the game refuses for its checksums, and
// one laid out as the game writes it with a stat past its byte.
struct LoadRefusal {
  // Goes into the generated test name, so it may hold letters, digits and underscores.
  const char* name;
  // A function rather than the bytes themselves, so the pet is built when its test runs and not
  // while the tests are being registered.
  Bytes (*make)();
  const char* says;  // after "PATH: "
};

Bytes DamagedChecksum() {
  Bytes damaged = ReadFile(Fixture("full.pet"));
  // Flipping one bit changes the byte whatever its value was, which storing a constant there would
  // not ensure. The checksums are left as they were, so they no longer match the data.
  damaged[2000] ^= 0x01;
  return damaged;
}

// Makes a pet whose checksums hold but whose neglect does not fit in one byte, so the refusal has
// to come from the stat and not from damage.
Bytes WideNeglect() {
  StatValues stats = Runaway;
  stats[pet::Neglect] = 40;
  Bytes wide = MakeGamePet(4000, stats);
  // This byte counts 256s above the 40 set before: 1 * 256 + 40 = 296, past the 255 that can be
  // shown.
  wide[3328] = 1;  // neglect 296
  // Has to follow the edit above. With the checksums from before it, the pet would be refused as
  // damaged and the stat would not be what is tested.
  SetGameChecksums(wide);
  return wide;
}

const LoadRefusal LoadRefusals[] = {
    {"Damaged", DamagedChecksum,
     "is damaged: the checksum of its data does not match, so the game would refuse the pet as "
     "data corruption; the pet file was left as it was (restore it from a backup)"},
    {"WideStat", WideNeglect,
     "its neglect is 296, more than Pellorin can show or rescue (at most 255); the pet file was "
     "left as it was"},
};

// The parameter pairs a bad pet with the command line words to try on it; the path is added by the
// test.
class RefusedAtTheLoad
    : public testing::TestWithParam<std::tuple<LoadRefusal, std::vector<std::string>>> {};

TEST_P(RefusedAtTheLoad, IsRefusedWhateverTheCommandAndLeftAsItWas) {
  const auto& [refused, command] = GetParam();
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  // Kept in memory as well as written, so the file can be compared with it after the run.
  const Bytes pet = refused.make();
  WriteFile(path, pet);
  std::vector<std::string> args = command;
  args.push_back(path);

  const CliRun run = RunCli(args);

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "pellorin-cli: " + path + ": " + refused.says + "\n");
  EXPECT_EQ(ReadFile(path), pet);
  // The folder still holds the pet alone, so no temporary file or other leftover stays behind a
  // refusal.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pet.pet"});
}

// Combine crosses the 2 refusals with the 3 commands into 6 tests.
INSTANTIATE_TEST_SUITE_P(Commands, RefusedAtTheLoad,
                         testing::Combine(testing::ValuesIn(LoadRefusals),
                                          testing::Values(std::vector<std::string>{"show"},
                                                          std::vector<std::string>{"rescue"},
                                                          std::vector<std::string>{"rescue",
                                                                                   "--dry-run"})),
                         [](const auto& info) {
                           // The name joins the refusal and the command words without their
                           // dashes, so "Damaged" with rescue --dry-run becomes
                           // "Damagedrescuedryrun". GoogleTest takes only letters, digits and
                           // underscores in such names and wants them unique within the suite.
                           const std::vector<std::string>& command = std::get<1>(info.param);
                           std::string name = std::get<0>(info.param).name;
                           for (const std::string& word : command) {
                             for (const char c : word) {
                               // The cast matters because std::isalnum is undefined for a negative
                               // value, which a plain char can have.
                               if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                           }
                           return name;
                         });

// A pet whose layout Pellorin does not know is handled as the stat table
// says, after one line on standard error that its checksums could not be
// checked.
struct UncheckedCase {
  // The command without the pet's path, which the test appends.
  std::vector<std::string> command;
  std::string saidAfter;  // what standard error says after the note
  // The stats the file must hold after the run: the old ones for show and a dry run, the rescued
  // ones for a rescue.
  StatValues onDisk;
};

class UncheckedChecksums : public testing::TestWithParam<UncheckedCase> {};

TEST_P(UncheckedChecksums, AreNotedOnStandardErrorFirst) {
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  WriteFile(path, MakePet(4000, Runaway));
  std::vector<std::string> args = GetParam().command;
  args.push_back(path);

  const CliRun run = RunCli(args);

  EXPECT_EQ(run.status, cli::ExitAllHandled);
  // An empty saidAfter means that nothing follows the note, so the "pellorin-cli: PATH: " prefix
  // must be left out with it.
  const std::string after = GetParam().saidAfter.empty()
                                ? ""
                                : "pellorin-cli: " + path + ": " + GetParam().saidAfter + "\n";
  EXPECT_EQ(run.err, "pellorin-cli: " + path + ": " + MakePetNote + "\n" + after);
  // The command word is args[0]: show starts straight at the dashes, while rescue and its dry run
  // start with the title "old info".
  EXPECT_TRUE(run.out.starts_with(args[0] == "show" ? "--------\n90 energy\n" : "old info\n"))
      << run.out;
  // Compared with a pet made the same way from the expected stats, so a change to another byte of
  // the file would show too.
  EXPECT_EQ(ReadFile(path), MakePet(4000, GetParam().onDisk));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UncheckedChecksums,
    testing::Values(UncheckedCase{{"show"}, "", Runaway},
                    UncheckedCase{{"rescue", "--dry-run"}, "dry run, nothing was written", Runaway},
                    UncheckedCase{{"rescue"}, "", RunawayRescued}));

// Neglect that a pet of a layout Pellorin does not know keeps: the report
// shows it, one line on standard error says why, and the status is 1.
struct StayingNeglect {
  const char* name;
  StatValues before;
  bool dryRun;
  StatValues onDisk;
  // A block of the report has 13 lines: its title, the dashes, nine stats and two lines with a
  // single space. So 26 stands for old and new info, and 13 for old info alone.
  std::size_t reportLines;
  // Only the two ends of the message are pinned, so the part between them, from "Energy, " on, is
  // left unchecked by this test.
  const char* saidFirst;  // the start of what standard error says after "PATH: "
  const char* saidLast;   // and its end
};

// GoogleTest finds this overload through the parameter's type and prints the name; without it, a
// failure would show the struct as raw bytes.
void PrintTo(const StayingNeglect& staying, std::ostream* out) { *out << staying.name; }

class NeglectThatStays : public testing::TestWithParam<StayingNeglect> {};

TEST_P(NeglectThatStays, IsToldOnStandardErrorWithStatusOne) {
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  WriteFile(path, MakePet(4000, GetParam().before));
  std::vector<std::string> args{"rescue"};
  if (GetParam().dryRun) args.push_back("--dry-run");
  args.push_back(path);

  const CliRun run = RunCli(args);

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
            GetParam().reportLines);
  // After the note that the checksums could not be checked.
  const std::string start = "pellorin-cli: " + path + ": " + MakePetNote +
                            "\npellorin-cli: " + path + ": " + GetParam().saidFirst;
  const std::string end = std::string(GetParam().saidLast) + "\n";
  EXPECT_TRUE(run.err.starts_with(start) && run.err.ends_with(end)) << run.err;
  // Exactly two lines, the note and the reason. The checks of start and end alone would let a
  // third line slip in between.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_EQ(ReadFile(path), MakePet(4000, GetParam().onDisk));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pet.pet"});
}

// The eighth value is neglect. In PartlyMoved the seventh has room for 10, from 90 to 100, so
// neglect falls from 255 to 245 and the report has both blocks. The dry run reports the same but
// expects the old stats on disk. In NoneMovable the seventh is at 100 already, so all 80 stay, the
// file is unchanged and the report is one block of 13 lines.
INSTANTIATE_TEST_SUITE_P(
    Pets, NeglectThatStays,
    testing::Values(
        StayingNeglect{"PartlyMoved",
                       {100, 100, 50, 1, 50, 2, 90, 255, 3},
                       false,
                       {100, 100, 50, 1, 50, 2, 100, 245, 3},
                       26,
                       "only 10 of its 255 neglect could be moved; the pet file was written "
                       "with neglect 245. Energy, ",
                       "file whose layout Pellorin does not know (rescue it again once those "
                       "stats have dropped)"},
        StayingNeglect{"PartlyMovedInADryRun",
                       {100, 100, 50, 1, 50, 2, 90, 255, 3},
                       true,
                       {100, 100, 50, 1, 50, 2, 90, 255, 3},
                       26,
                       "only 10 of its 255 neglect could be moved; dry run, nothing was "
                       "written. Energy, ",
                       "file whose layout Pellorin does not know"},
        StayingNeglect{"NoneMovable",
                       {100, 100, 50, 3, 50, 0, 100, 80, 12},
                       false,
                       {100, 100, 50, 3, 50, 0, 100, 80, 12},
                       13,
                       "none of its 80 neglect could be moved; the pet file was left as it "
                       "was. Energy, ",
                       "file whose layout Pellorin does not know (rescue it again once those "
                       "stats have dropped)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pet that keeps its neglect comes first, so a run that stopped at it would leave the runaway
// unrescued. The status is still the failure one, though the second pet went well.
TEST_F(PellorinCli, NeglectThatStaysFailsOnlyItsOwnPet) {
  const std::string capped = Copy("capped.pet", "capped.pet");
  const std::string runaway = Copy("runaway.pet", "runaway.pet");

  const CliRun run = RunCli({"rescue", capped, runaway});

  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  // Checks the end of the output alone, since the capped pet's own report comes before it.
  EXPECT_TRUE(run.out.ends_with(runaway + ":\n" + ReadText(Fixture("runaway-rescued.txt"))));
  EXPECT_TRUE(run.err.starts_with("pellorin-cli: " + capped + ": " + MakePetNote +
                                  "\npellorin-cli: " + capped + ": none of its 80 neglect"))
      << run.err;
  EXPECT_EQ(ReadFile(capped), ReadFile(Fixture("capped.pet")));
  EXPECT_EQ(ReadFile(runaway), ReadFile(Fixture("runaway-rescued.pet")));
}

// The report of show for the runaway: its first block.
std::string ShownRunaway() {
  // The fixture is the rescue's output; its first block without the title "old info" is what show
  // prints.
  const std::string report = ReadText(Fixture("runaway-rescued.txt"));
  return report.substr(report.find("--------"), report.find("new info") - report.find("--------"));
}

struct QuotedCase {
  const char* path;
  const char* shown;
};

// A path is quoted when it holds a control character or begins with a double quote. Otherwise it
// is shown as it is, with backslashes, a quote further on and UTF-8 letters untouched. Within
// quotes a backslash is doubled, so that an escape can be told from a real backslash.
TEST(QuotedPath, ShowsAnyNameOnOneLineAndLeavesOrdinaryPathsAlone) {
  // A hex escape in a C++ literal takes in as many hex digits as follow it. The ones here are
  // followed by characters such as n, a dot or a bracket that end them; a new case with a letter
  // from a to f there needs its literal split.
  const QuotedCase cases[] = {
      {"Adopted Petz/Rex.pet", "Adopted Petz/Rex.pet"},
      {R"(C:\Pets\Rex.pet)", R"(C:\Pets\Rex.pet)"},
      {"mid\"quote.pet", "mid\"quote.pet"},
      {"\xc3\x9cn\xc3\xaf.pet", "\xc3\x9cn\xc3\xaf.pet"},
      {"", ""},
      {"a\nb.pet", R"("a\nb.pet")"},
      {"tab\there\r", R"("tab\there\r")"},
      {"back\\slash\n", R"("back\\slash\n")"},
      {"\"starts quoted.pet", R"("\"starts quoted.pet")"},
      {"\x01\x1b[31m\x7f", R"("\x01\x1b[31m\x7f")"},
  };
  for (const QuotedCase& test : cases) EXPECT_EQ(cli::QuotedPath(test.path), test.shown);
}

// A file name built to look like the end of one report and the start of
// another: it stays on its header line, quoted, and forges nothing.
TEST_F(PellorinCli, AFileNameShapedLikeAReportForgesNoRecord) {
  // A file name may hold line breaks, as anything but a slash and a null byte is allowed. Printed
  // raw, this one would read as a header, the dashes and a stat of a pet that does not exist.
  const std::string forged = Copy("runaway.pet", "Rex.pet:\n--------\n99 energy\nFake.pet");
  const std::string plain = Copy("runaway.pet", "Plain.pet");
  // The doubled backslashes stand for the two characters backslash and n that the output must show
  // in place of a line break. The folder's own path is expected to come through unchanged.
  const std::string quoted =
      "\"" + dir_.Path().string() + "/Rex.pet:\\n--------\\n99 energy\\nFake.pet\"";

  const CliRun shown = RunCli({"show", forged, plain});
  EXPECT_EQ(shown.status, cli::ExitAllHandled);
  EXPECT_EQ(shown.out, quoted + ":\n" + ShownRunaway() + plain + ":\n" + ShownRunaway());
  EXPECT_EQ(shown.err, "");

  // This longer name belongs to no file, so the same quoting is tested in an error message.
  const CliRun refused = RunCli({"show", forged + "\nmissing", plain});
  EXPECT_EQ(refused.status, cli::ExitSomeFailed);
  EXPECT_EQ(refused.out, plain + ":\n" + ShownRunaway());
  // Drops the closing quote of the quoted path, adds the escaped rest of the name and closes it
  // again, so \"...Fake.pet\" becomes \"...Fake.pet\\nmissing\".
  EXPECT_EQ(refused.err, "pellorin-cli: " + quoted.substr(0, quoted.size() - 1) +
                             "\\nmissing\": cannot open the pet file: No such file or directory "
                             "(error 2)\n");
}

TEST_F(PellorinCli, EverythingAfterDoubleDashIsAPetFile) {
  // Without the double dash, show would reject --dry-run as an unknown option with the usage
  // status. Here it is looked up as a relative path, so the test needs a working directory with no
  // file of that name.
  const CliRun run = RunCli({"show", "--", "--dry-run"});
  EXPECT_EQ(run.status, cli::ExitSomeFailed);
  EXPECT_EQ(
      run.err,
      "pellorin-cli: --dry-run: cannot open the pet file: No such file or directory (error 2)\n");
}

// What standard error says about a pet once its report is out: one line for
// a pet left as it was, none beyond its failure for a pet that failed.
struct OutcomeCase {
  const char* fixture;  // "": an empty file; nullptr: a missing one
  bool dryRun;
  int status;
  const char* said;
};

// Handles a null fixture itself, because streaming a null char pointer is not allowed.
void PrintTo(const OutcomeCase& outcome, std::ostream* out) {
  *out << (outcome.fixture ? outcome.fixture : "missing") << (outcome.dryRun ? " dry run" : "")
       << " " << outcome.said;
}

class RescueOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(RescueOutcome, IsSaidOnceOnStandardError) {
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  // A missing file and an empty one both become an empty string here, so later steps that must
  // tell them apart look at the pointer in the parameter instead.
  const std::string fixture = GetParam().fixture ? GetParam().fixture : "";
  const Bytes before = fixture.empty() ? Bytes{} : ReadFile(Fixture(fixture));
  // Tests the pointer and not the text: "" still writes an empty file, while nullptr leaves the
  // path without one.
  if (GetParam().fixture) WriteFile(path, before);
  std::vector<std::string> args{"rescue"};
  if (GetParam().dryRun) args.push_back("--dry-run");
  args.push_back(path);
  const CliRun run = RunCli(args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.err, "pellorin-cli: " + path + ": " + GetParam().said + "\n");
  if (GetParam().fixture) {
    EXPECT_EQ(ReadFile(path), before);
  }
  // However it ended, the run let go of the pet: a program (the game) may
  // write it at once, not only once the next pet is loaded.
  if (!fixture.empty()) {
    // With O_NONBLOCK the open fails at once if a lease on the file is still held, where a plain
    // open would wait for the holder to give way. The run took place in this process, so its end
    // did not release anything by itself.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(writer, 0) << std::strerror(errno);
    if (writer >= 0) ::close(writer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pets, RescueOutcome,
    testing::Values(OutcomeCase{"content.pet", false, cli::ExitAllHandled,
                                "has no neglect, so the pet file was left as it was"},
                    OutcomeCase{"content.pet", true, cli::ExitAllHandled,
                                "has no neglect, so the pet file was left as it was"},
                    OutcomeCase{"runaway.pet", true, cli::ExitAllHandled,
                                "dry run, nothing was written"},
                    OutcomeCase{nullptr, true, cli::ExitSomeFailed,
                                "cannot open the pet file: No such file or directory (error 2)"},
                    OutcomeCase{"", true, cli::ExitSomeFailed,
                                "is empty, not a pet file (a pet file has at least 3332 bytes)"}));

// One run of pellorin-cli in a child process, as the user with the given id
// when there is one (only root can switch).
CliRun RunCliInChild(const std::vector<std::string>& args, std::optional<uid_t> user) {
  // The child has its own copy of memory, so what it collects cannot be returned directly. It goes
  // through two files that the parent reads once the child has ended.
  TempDir outputs;
  const std::string outPath = outputs.File("out");
  const std::string errPath = outputs.File("err");
  const pid_t child = ::fork();
  // No process can exit with -1, so a failed fork cannot pass for a status of the command.
  if (child < 0) return {-1, "", "fork failed"};
  if (child == 0) {
    // Opened before the switch, so that the other user needs no way in.
    std::ofstream out(outPath);
    std::ofstream err(errPath);
    // The order counts: once setuid has given up root, the process may no longer change its
    // groups. Dropping the extra groups first keeps root's group rights from widening what the
    // user may do. Status 99 marks a switch that failed.
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) {
      ::_exit(99);
    }
    const CliRun run = RunCli(args);
    out << run.out;
    err << run.err;
    // Closed by hand because _exit runs no destructors and would drop text still in the buffers. A
    // write that fails on closing shows in the stream's state and turns the status into 98.
    out.close();
    err.close();
    // _exit: the child must not run the test framework's exit handlers.
    ::_exit(out && err ? run.status : 98);
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so EINTR means wait again. Another
  // error ends the loop.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal has no exit status, so it is given as -1. The files are complete by
  // now, since the child has been waited for.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(outPath), ReadText(errPath)};
}

// A pet that the rescue refuses before it writes anything.
struct RefusedPet {
  // Becomes the test's name suffix and is what a failure prints.
  const char* name;
  // Turns the runaway at path, in a folder of its own, into such a pet.
  std::function<void(const std::string& path)> make;
  // The pet, or the file at its hidden name, is someone else's, and the
  // rescue runs as a third user (root only, to make them).
  bool someoneElses;
  // What the refusal says after "PATH: ", with HIDDEN for the temporary's name.
  const char* problem;
};

void PrintTo(const RefusedPet& pet, std::ostream* out) { *out << pet.name; }

// The expected messages below spell this number out as "user 4001", so the two have to change
// together.
constexpr uid_t PetOwner = 4001;
// Differs from the pet's owner and is not root, whose rights would get past the file modes that
// these cases rely on.
constexpr uid_t Rescuer = 4002;

// ASSERT_EQ leaves this helper alone, not the test that called it: a failed chown is recorded as a
// failure, but the test goes on.
void MakeSomeoneElses(const std::string& path, fs::perms mode, fs::perms folderMode) {
  ASSERT_EQ(::chown(path.c_str(), PetOwner, PetOwner), 0);
  fs::permissions(path, mode);
  fs::permissions(fs::path(path).parent_path(), folderMode);
}

// The rescuer's own pet, with a file of the pet's owner at its hidden name.
void PutSomeoneElsesFileAtTheHiddenName(const std::string& path, fs::perms fileMode,
                                        fs::perms folderMode) {
  ASSERT_EQ(::chown(path.c_str(), Rescuer, Rescuer), 0);
  // Works because the hidden name comes out the same each time it is asked for the same path, here
  // and in the child that runs the rescue.
  const std::string hidden = pet::TemporaryNameFor(path);
  WriteFile(hidden, Bytes(100, 1));
  ASSERT_EQ(::chown(hidden.c_str(), PetOwner, PetOwner), 0);
  // Set after the file is written, as the mode decides whether the rescuer can read it, which is
  // one thing the cases vary.
  fs::permissions(hidden, fileMode);
  fs::permissions(fs::path(path).parent_path(), folderMode);
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no set order, so the names are sorted to make two
  // listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

class DryRunOfARefusedPet : public testing::TestWithParam<RefusedPet> {};

// The dry run prints what the rescue prints, report and message alike,
// and ends with its status; neither touches the pet or its folder.
TEST_P(DryRunOfARefusedPet, SaysWhatTheRescueSaysAndFails) {
  const RefusedPet& refused = GetParam();
  // Giving files away and switching users both need root, so without it these cases are skipped
  // rather than failed.
  if (refused.someoneElses && ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to make the pet someone else's";
  }
  TempDir dir;
  // A folder inside the temporary one, so that a case can change the mode of the pet's folder
  // without touching that of the TempDir itself.
  const fs::path folder = dir.Path() / "pets";
  fs::create_directory(folder);
  const std::string path = (folder / "Whiskers.pet").string();
  fs::copy_file(Fixture("runaway.pet"), path);
  refused.make(path);
  // Listed after make, so whatever a case put at the hidden name is counted in and must still be
  // there at the end.
  const std::vector<std::string> names = NamesIn(folder);
  const std::optional<uid_t> user = refused.someoneElses ? std::optional(Rescuer) : std::nullopt;

  // Both runs use the same pet, the dry run first. That is fair because neither may change
  // anything, which the last two checks confirm.
  const CliRun dryRun = RunCliInChild({"rescue", "--dry-run", path}, user);
  const CliRun rescue = RunCliInChild({"rescue", path}, user);

  std::string problem = refused.problem;
  // Replaces one occurrence; the 6 is the length of "HIDDEN". A message that named the temporary
  // twice would need a loop.
  if (const std::size_t hidden = problem.find("HIDDEN"); hidden != std::string::npos) {
    problem.replace(hidden, 6, pet::TemporaryNameFor(path));
  }
  EXPECT_EQ(rescue.status, cli::ExitSomeFailed);
  EXPECT_EQ(rescue.err, "pellorin-cli: " + path + ": " + problem + "\n");
  EXPECT_EQ(dryRun.status, rescue.status);
  // The dry run is measured against the rescue rather than against fixed text, so the report may
  // change as long as both print the same.
  EXPECT_EQ(dryRun.out, rescue.out);
  EXPECT_EQ(dryRun.err, rescue.err);
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
  EXPECT_EQ(NamesIn(folder), names);
}

// Shared by the folder, the pipe and the link, which get the same words because none of them is an
// ordinary file.
constexpr char InTheWay[] =
    "cannot be saved, because HIDDEN is in the way: a folder, pipe, link or other thing that no "
    "save left there; move it away, then try again";
// For a folder where the rescuer could remove the file: the advice is to ask its owner, then
// remove it or let them.
constexpr char TheirsInTheWay[] =
    "cannot be saved, because HIDDEN, a file of user 4001, is in the way (perhaps left by a "
    "rescue of theirs, running or interrupted), and a rescue never removes another user's file; "
    "ask user 4001 whether it is still needed, remove it (or let them) if not, then try again";
// For a sticky folder, where the rescuer could not remove the file even with its owner's consent,
// so the advice is to have the owner do it.
constexpr char TheirsKeptOut[] =
    "cannot be saved, because HIDDEN, a file of user 4001, is in the way (perhaps left by a "
    "rescue of theirs, running or interrupted), and a rescue never removes another user's file; "
    "in this folder only they, the folder's owner or an administrator may remove it: ask user "
    "4001 to remove it, then try again";

INSTANTIATE_TEST_SUITE_P(
    Pets, DryRunOfARefusedPet,
    testing::Values(
        RefusedPet{"MarkedReadOnly",
                   [](const std::string& path) { fs::permissions(path, fs::perms::owner_read); },
                   false, "the pet file is marked read-only; allow writing to it and try again"},
        RefusedPet{"InAFolderThatMayNotBeWritten",
                   [](const std::string& path) {
                     // Without write permission on the folder no new file can be put in the pet's
                     // place, even though the pet itself may be written.
                     fs::permissions(fs::path(path).parent_path(),
                                     fs::perms::owner_read | fs::perms::owner_exec);
                   },
                   false,
                   "the pet file's folder does not allow writing, so the pet file cannot be "
                   "replaced; allow writing to the folder and try again"},
        RefusedPet{"SomeoneElsesThatTheRescuerMayNotWrite",
                   [](const std::string& path) {
                     // The folder is open to everyone, so the pet's own mode 0644 is what stands
                     // in the way: others may read it but not write it.
                     MakeSomeoneElses(path, fs::perms(0644), fs::perms(0777));
                   },
                   true,
                   "you may not write to the pet file, so it cannot be replaced; rescue it as a "
                   "user who may, or allow writing to it, and try again"},
        RefusedPet{"SomeoneElsesInAStickyFolder",
                   [](const std::string& path) {
                     // The reverse of the case before: everyone may write the pet, but the sticky
                     // bit (the leading 1 of 01777) lets just the file's owner, the folder's owner
                     // or root rename over it or remove it.
                     MakeSomeoneElses(path, fs::perms(0666), fs::perms(01777));
                   },
                   true,
                   "the pet file belongs to another user, and its folder lets only a file's "
                   "owner replace it, so the pet file cannot be replaced; rescue it as its owner"},
        RefusedPet{
            "AFolderAtTheHiddenName",
            [](const std::string& path) { fs::create_directory(pet::TemporaryNameFor(path)); },
            false, InTheWay},
        RefusedPet{"APipeAtTheHiddenName",
                   [](const std::string& path) {
                     // Opening a pipe can block until someone opens its other end, so a rescue
                     // that opened whatever it found at the hidden name could hang here.
                     ASSERT_EQ(::mkfifo(pet::TemporaryNameFor(path).c_str(), 0600), 0);
                   },
                   false, InTheWay},
        RefusedPet{"ALinkToAFileAtTheHiddenName",
                   [](const std::string& path) {
                     // The link leads to an ordinary file, so a check that followed links would
                     // take it for one. It has to be refused for being a link.
                     const fs::path kept = fs::path(path).parent_path() / "kept";
                     WriteFile(kept.string(), Bytes(10, 7));
                     fs::create_symlink(kept, pet::TemporaryNameFor(path));
                   },
                   false, InTheWay},
        // Another user's file there stays theirs, whether or not the folder
        // would let the rescuer remove it.
        RefusedPet{"SomeoneElsesUnreadableFileAtTheHiddenName",
                   [](const std::string& path) {
                     // Mode 0600 keeps the rescuer from reading the file, while the folder's 0777
                     // would let them delete it. The refusal must come all the same.
                     PutSomeoneElsesFileAtTheHiddenName(path, fs::perms(0600), fs::perms(0777));
                   },
                   true, TheirsInTheWay},
        RefusedPet{"SomeoneElsesFileAtTheHiddenNameInAStickyFolder",
                   [](const std::string& path) {
                     // Here the file can be read, but the sticky folder keeps the rescuer from
                     // removing it, which calls for the other advice.
                     PutSomeoneElsesFileAtTheHiddenName(path, fs::perms(0644), fs::perms(01777));
                   },
                   true, TheirsKeptOut}),
    [](const testing::TestParamInfo<RefusedPet>& info) { return std::string(info.param.name); });

// A rescuer who does not own the pet gets no lease, which alone would tell
// a program that had the pet open for writing before the rescue: one line
// on standard error says so before the report, in a dry run too; the
// pet's owner is told nothing.
struct LeaseCase {
  const char* name;
  bool ownPet;
  bool dryRun;
};

void PrintTo(const LeaseCase& lease, std::ostream* out) { *out << lease.name; }

class WithoutALease : public testing::TestWithParam<LeaseCase> {};

TEST_P(WithoutALease, TheRescuerIsToldToCloseTheGameFirst) {
  const LeaseCase& lease = GetParam();
  // A pet of one's own needs no change of owner, so those two cases run without root as well.
  if (!lease.ownPet && ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to make the pet someone else's";
  }
  TempDir dir;
  const fs::path folder = dir.Path() / "pets";
  fs::create_directory(folder);
  const std::string path = (folder / "Whiskers.pet").string();
  fs::copy_file(Fixture("runaway.pet"), path);
  std::optional<uid_t> user;
  // Run as root, even the own-pet cases switch to Rescuer, because root may take a lease on
  // anyone's file and would hide the difference being tested. Otherwise user stays empty and the
  // run goes on as the current user, who owns the copy.
  if (::geteuid() == 0) {
    // Others may write the pet and its folder.
    ASSERT_EQ(::chown(path.c_str(), lease.ownPet ? Rescuer : PetOwner, PetOwner), 0);
    fs::permissions(path, fs::perms(0666));
    // No sticky bit here: with it, another user's pet could not be replaced and the rescue would
    // be refused instead of noted.
    fs::permissions(folder, fs::perms(0777));
    user = Rescuer;
  }
  std::vector<std::string> args{"rescue"};
  if (lease.dryRun) args.push_back("--dry-run");
  args.push_back(path);

  const CliRun run = RunCliInChild(args, user);

  EXPECT_EQ(run.status, cli::ExitAllHandled) << run.err;
  const std::string note =
      "pellorin-cli: " + path +
      ": the pet file is not yours, so Pellorin cannot tell whether a program that already has "
      "it open (the game, if it is still running) will write it after the rescue; close the "
      "game before rescuing the pet\n";
  const std::string dryRun =
      lease.dryRun ? "pellorin-cli: " + path + ": dry run, nothing was written\n" : "";
  // The note about the owner comes before the dry run's line. For one's own pet in a real rescue
  // both parts are empty, so standard error must be silent.
  EXPECT_EQ(run.err, (lease.ownPet ? "" : note) + dryRun);
  EXPECT_TRUE(run.out.starts_with("old info\n")) << run.out;
  EXPECT_EQ(ReadFile(path),
            ReadFile(Fixture(lease.dryRun ? "runaway.pet" : "runaway-rescued.pet")));
  // The rescue has replaced the pet and left no temporary file beside it.
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"Whiskers.pet"});
}

INSTANTIATE_TEST_SUITE_P(Rescuers, WithoutALease,
                         testing::Values(LeaseCase{"OwnPet", true, false},
                                         LeaseCase{"OwnPetDryRun", true, true},
                                         LeaseCase{"SomeoneElses", false, false},
                                         LeaseCase{"SomeoneElsesDryRun", false, true}),
                         [](const testing::TestParamInfo<LeaseCase>& info) {
                           return std::string(info.param.name);
                         });

// Sets an environment variable for one test, or unsets it.
class EnvironmentSetting {
 public:
  // An empty optional unsets the variable, which is not the same as setting it to an empty string.
  // The name is kept as a pointer, so it has to outlive this object, as a string literal does.
  EnvironmentSetting(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string because the text that getenv points to may change or
    // go away with the setenv or unsetenv below.
    if (const char* before = std::getenv(name)) before_ = before;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts the old state back when the scope ends, also when a failed assertion leaves the test
  // early. A variable that was not set before is unset again.
  ~EnvironmentSetting() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST(PellorinCliFolder, WithNoGameFolderSaysWhereItLookedAndFails) {
  // Serves as both the prefix and the home folder, so a game installed on the machine that runs
  // the tests cannot be found by chance.
  TempDir empty;
  const std::string searched = empty.Path().string();
  struct Case {
    // No value means that the variable is unset for the case. The three cases cover WINEPREFIX
    // given, HOME alone and neither, each with its own account of where the search went.
    std::optional<std::string> prefix, home;
    std::string where;
  } cases[] = {
      {searched, searched, "in the Wine prefix " + searched + " (WINEPREFIX)"},
      {std::nullopt, searched,
       "in ~/.wine or in the Wine prefixes that launchers keep under " + searched},
      {std::nullopt, std::nullopt, "in any Wine prefix: neither WINEPREFIX nor HOME is set"},
  };
  for (const Case& test : cases) {
    // Made anew in each round and undone at its end, so one case's settings do not leak into the
    // next.
    const EnvironmentSetting prefix("WINEPREFIX", test.prefix);
    const EnvironmentSetting home("HOME", test.home);
    const CliRun run = RunCli({"folder"});
    EXPECT_EQ(run.status, cli::ExitSomeFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pellorin-cli: no game folder \"C:\\Petz\\Petz5\\Adopted Petz\" found " +
                           test.where + "\n");
  }
}

// A Windows path given on the command line, as the window's dialog takes a
// typed one: in the Wine prefix that holds the game's folder.
struct WindowsPathCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  // With ADOPTED for the game's folder in the prefix, PREFIX for the prefix
  // and SHOWN and RESCUED for the runaway's reports.
  std::string out;
  // What standard error must hold, with the same placeholders.
  std::string err;
};

void PrintTo(const WindowsPathCase& windowsPath, std::ostream* out) { *out << windowsPath.name; }

class WindowsPathOnTheCommandLine : public testing::TestWithParam<WindowsPathCase> {};

// The search goes on behind the inserted text, so a replacement that contains the placeholder does
// not loop: with X replaced by XX, "aXbX" becomes "aXXbXX". The placeholder must not be empty,
// since an empty one is found at every position.
std::string ReplacedAll(std::string text, const std::string& placeholder, const std::string& by) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + by.size())) {
    text.replace(at, placeholder.size(), by);
  }
  return text;
}

// The game's folder with the runaway as Rex.pet; drive D: not set up, and
// drive E: a link to a folder that is not there, as a CD-ROM drive left empty.
TEST_P(WindowsPathOnTheCommandLine, LeadsIntoTheGamesWinePrefix) {
  TempDir prefix;
  // Under the link for drive C: this is C:\Petz\Petz5\Adopted Petz. The drive letter, the folders
  // and the letter case of a Windows path all have to be resolved to get here.
  const fs::path adopted = prefix.Path() / "drive_c/Petz/Petz5/Adopted Petz";
  fs::create_directories(adopted);
  fs::copy_file(Fixture("runaway.pet"), adopted / "Rex.pet");
  fs::create_directories(prefix.Path() / "dosdevices");
  // A relative link is read from the folder it stands in, so ../drive_c leads from dosdevices to
  // the prefix's own drive_c.
  fs::create_directory_symlink("../drive_c", prefix.Path() / "dosdevices/c:");
  // A link may be made to a target that does not exist. The case for drive E: counts on
  // /media/no-cdrom being absent from the machine.
  fs::create_directory_symlink("/media/no-cdrom", prefix.Path() / "dosdevices/e:");
  const EnvironmentSetting wine("WINEPREFIX", prefix.Path().string());

  const CliRun run = RunCli(GetParam().args);

  // The cases are fixed before the temporary folder exists, so they name its paths and the reports
  // by placeholders that are filled in here.
  const auto filledIn = [&](std::string text) {
    text = ReplacedAll(text, "SHOWN", ShownRunaway());
    text = ReplacedAll(text, "RESCUED", ReadText(Fixture("runaway-rescued.txt")));
    text = ReplacedAll(text, "ADOPTED", adopted.string());
    return ReplacedAll(text, "PREFIX", prefix.Path().string());
  };
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, filledIn(GetParam().out));
  EXPECT_EQ(run.err, filledIn(GetParam().err));
  // Read off the expected output: a case that prints the rescue's report must also have changed
  // Rex.pet, and in the others the file must still equal the fixture.
  const bool rescued = GetParam().out.find("RESCUED") != std::string::npos;
  EXPECT_EQ(ReadFile((adopted / "Rex.pet").string()),
            rescued ? ReadFile(Fixture("runaway-rescued.pet")) : ReadFile(Fixture("runaway.pet")));
}

// When the drive cannot be used, the message repeats the path as it was typed, though it names the
// drive in capitals: e:\Dee.pet gives "drive E:". Once the drive leads somewhere, messages and
// headers name the real file, as for Gone.pet, which does not exist in the game's folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathOnTheCommandLine,
    testing::Values(
        WindowsPathCase{"AsTheGameWritesIt",
                        {"show", R"(C:\Petz\Petz5\Adopted Petz\Rex.pet)"},
                        cli::ExitAllHandled,
                        "SHOWN",
                        ""},
        WindowsPathCase{"InAnyLetterCaseWithForwardSlashes",
                        {"show", "c:/PETZ/petz5/adopted petz/REX.PET"},
                        cli::ExitAllHandled,
                        "SHOWN",
                        ""},
        WindowsPathCase{"RescuedInThePrefix",
                        {"rescue", R"(C:\Petz\Petz5\Adopted Petz\Rex.pet)"},
                        cli::ExitAllHandled,
                        "RESCUED",
                        ""},
        WindowsPathCase{"AMissingFileNamedWhereItWouldBe",
                        {"rescue", "--dry-run", R"(C:\Petz\Petz5\Adopted Petz\Gone.pet)"},
                        cli::ExitSomeFailed,
                        "",
                        "pellorin-cli: ADOPTED/Gone.pet: cannot open the pet file: No such file or "
                        "directory (error 2)\n"},
        WindowsPathCase{"ADriveThePrefixLacks",
                        {"show", R"(D:\Pets\Dee.pet)"},
                        cli::ExitSomeFailed,
                        "",
                        "pellorin-cli: D:\\Pets\\Dee.pet: drive D: is not set up in the Wine "
                        "prefix PREFIX\n"},
        WindowsPathCase{"ADriveThatLeadsNowhere",
                        {"rescue", R"(e:\Dee.pet)"},
                        cli::ExitSomeFailed,
                        "",
                        "pellorin-cli: e:\\Dee.pet: drive E: of the Wine prefix PREFIX leads to "
                        "/media/no-cdrom, which is not there\n"},
        // Each pet's header names the file the path led to.
        WindowsPathCase{"AmongOtherPets",
                        {"show", R"(D:\Dee.pet)", R"(C:\Petz\Petz5\Adopted Petz\Rex.pet)"},
                        cli::ExitSomeFailed,
                        "ADOPTED/Rex.pet:\nSHOWN",
                        "pellorin-cli: D:\\Dee.pet: drive D: is not set up in the Wine prefix "
                        "PREFIX\n"}),
    [](const testing::TestParamInfo<WindowsPathCase>& info) {
      return std::string(info.param.name);
    });

struct UsageCase {
  std::vector<std::string> args;
  // A part of the message that must occur somewhere in standard error; the wording around it is
  // left open.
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

// Whether an option is known depends on the command: --dry-run belongs to rescue, so show turns it
// down just as rescue turns down --force.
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
  // rfind with position 0 looks at the very start and nowhere else, so a result of 0 means that
  // the text begins with this line.
  EXPECT_EQ(help.out.rfind("Usage: pellorin-cli rescue [--dry-run] [--] PET...\n", 0), 0u)
      << help.out;
  EXPECT_NE(help.out.find("\n  --version  prints the version and exits (also after a command)\n"),
            std::string::npos);
  EXPECT_EQ(help.err, "");
}

// Asking for help wins over the rest of the line: rescue without a pet is no usage error then, and
// a.pet is not looked for.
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
  // The first line break is also the last character, so the version is a single line. Empty output
  // would meet this check too, as both sides wrap to the same value, but it fails the check
  // before.
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << version.out;
  EXPECT_EQ(version.err, "");
}

// --version after a command prints the version as it does alone, as --help
// prints the help, and touches no pet named with it.
class VersionAfterACommand : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(VersionAfterACommand, PrintsTheVersionAndSucceeds) {
  TempDir dir;
  const std::string pet = dir.File("Runaway.pet");
  WriteFile(pet, MakePet(5000, Runaway));
  std::vector<std::string> args = GetParam();
  // Swaps the argument that is exactly "PET" for the real path; arguments that merely contain it
  // are left alone, and cases without it pass unchanged.
  std::replace(args.begin(), args.end(), std::string("PET"), pet);

  const CliRun version = RunCli(args);

  EXPECT_EQ(version.status, cli::ExitAllHandled) << version.err;
  // Compared with a run of --version alone, so the test does not have to know the version.
  EXPECT_EQ(version.out, RunCli({"--version"}).out);
  EXPECT_EQ(version.err, "");
  // With rescue --version the neglect must still be there, which shows that the command itself was
  // not carried out.
  EXPECT_EQ(StatsOf(ReadFile(pet)), Runaway);
}

// The folder command has no prefix set up for it here, and has to succeed whether or not the
// machine has a game folder.
INSTANTIATE_TEST_SUITE_P(Ways, VersionAfterACommand,
                         testing::Values(std::vector<std::string>{"show", "--version"},
                                         std::vector<std::string>{"show", "PET", "--version"},
                                         std::vector<std::string>{"rescue", "--version", "PET"},
                                         std::vector<std::string>{"folder", "--version"}));

// The real program with its standard output on a full device: the report
// is lost, so the run fails, says why, and a rescue leaves the pet alone.
struct LostReport {
  const char* command;
  // What the message says could not be done, following "cannot ".
  const char* action;
};

void PrintTo(const LostReport& lost, std::ostream* out) { *out << lost.command; }

class ReportToAFullDevice : public testing::TestWithParam<LostReport> {};

TEST_P(ReportToAFullDevice, FailsWithStatusOneAndSaysWhy) {
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  fs::copy_file(Fixture("runaway.pet"), path);
  const std::string errors = dir.File("errors.txt");
  // Writes to /dev/full fail with "No space left on device". The shell sets up the redirections,
  // and as nothing here is quoted, the paths must hold no spaces.
  const std::string command =
      std::string(PELLORIN_CLI) + " " + GetParam().command + " " + path + " >/dev/full 2>" + errors;

  // Returns a wait status, not the exit code, so it has to be taken apart with WIFEXITED and
  // WEXITSTATUS.
  const int status = std::system(command.c_str());

  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), cli::ExitSomeFailed);
  EXPECT_EQ(ReadText(errors), "pellorin-cli: " + path + ": cannot " + GetParam().action +
                                  ": No space left on device (error 28)\n");
  // For rescue this pins the order of work: the report has to be out before the pet is written, so
  // a lost report leaves the old bytes.
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReportToAFullDevice,
    testing::Values(LostReport{"show", "write the report to standard output"},
                    LostReport{"rescue",
                               "write the report to standard output, so the pet file was left "
                               "as it was"}),
    [](const auto& info) { return std::string(info.param.command); });

// The folder exists here, so the search succeeds and the failure can come from writing the answer
// alone. The message names no pet, as the command takes none.
TEST(PellorinCliFolder, ToAFullDeviceFailsWithTheSystemsText) {
  TempDir prefix;
  fs::create_directories(prefix.Path() / "drive_c/Petz/Petz5/Adopted Petz");
  const std::string errors = prefix.File("errors.txt");
  // The assignment in front holds for this one command, so the test's own environment needs no
  // restoring.
  const std::string command = "WINEPREFIX='" + prefix.Path().string() + "' " + PELLORIN_CLI +
                              " folder >/dev/full 2>" + errors;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), cli::ExitSomeFailed);
  EXPECT_EQ(ReadText(errors),
            "pellorin-cli: cannot write to standard output: No space left on device (error 28)\n");
}

// The real program writing to a pipe that nobody reads any more, as after
// `pellorin-cli rescue *.pet | head -1`: with SIGPIPE's default action (as
// a shell leaves it) or ignored, it says so once and ends with status 1,
// leaving the pet at hand and the rest as they were.
struct ClosedOutput {
  const char* command;
  // Ignored, a write to the closed pipe fails with an error; with the default action the signal
  // would kill a program that did nothing about it. Both have to end alike.
  bool pipeSignalIgnored;
  const char* action;
  // Has a default so that the cases for the runaway can leave it out.
  const char* fixture = "runaway.pet";
};

void PrintTo(const ClosedOutput& closed, std::ostream* out) {
  *out << closed.command << (closed.pipeSignalIgnored ? " SIGPIPE ignored" : "") << " "
       << closed.fixture;
}

class OutputClosedByItsReader : public testing::TestWithParam<ClosedOutput> {};

TEST_P(OutputClosedByItsReader, EndsTheRunWithOneMessageAndStatusOne) {
  TempDir dir;
  std::vector<std::string> args{GetParam().command};
  // Three pets, so that the run has later ones to leave alone after the first report fails.
  for (const char* name : {"a.pet", "b.pet", "c.pet"}) {
    fs::copy_file(Fixture(GetParam().fixture), dir.File(name));
    args.push_back(dir.File(name));
  }
  const std::string errors = dir.File("errors.txt");
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // The reader is gone before the first line is written.
  ::close(pipeEnds[0]);
  // Started by fork and exec rather than through a shell, so the test itself decides how SIGPIPE
  // is set and what standard output is. An ignored signal stays ignored across exec, and the
  // default is set outright in case the test runner was started with it ignored.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, GetParam().pipeSignalIgnored ? SIG_IGN : SIG_DFL);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errorFile, STDERR_FILENO);
    // execv wants a list of char pointers that ends with a null pointer, the program's name first.
    // The pointers lead into the strings of args, which stay unchanged until the call.
    std::vector<char*> argv{const_cast<char*>(PELLORIN_CLI)};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(PELLORIN_CLI, argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  // A program killed by SIGPIPE would have no exit status, so this is where the default action
  // going through would be caught.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), cli::ExitSomeFailed);
  // capped.pet's note goes to standard error before its report fails.
  const std::string noted = GetParam().fixture == std::string("capped.pet")
                                ? "pellorin-cli: " + args[1] + ": " + MakePetNote + "\n"
                                : "";
  // The message names a.pet, the first one, and nothing about b.pet or c.pet may follow: the run
  // ends there instead of failing once for each pet.
  EXPECT_EQ(ReadText(errors), noted + "pellorin-cli: " + args[1] + ": cannot " + GetParam().action +
                                  ": Broken pipe (error 32)\n");
  // Starts at 1 because args[0] is the command; the rest are the three pets, which must equal
  // their fixture.
  for (std::size_t i = 1; i < args.size(); ++i) {
    EXPECT_EQ(ReadFile(args[i]), ReadFile(Fixture(GetParam().fixture))) << args[i];
  }
}

constexpr char LeftAsItWas[] =
    "write the report to standard output, so the pet file was left as it was";

// The last case leaves out "so the pet file was left as it was": capped.pet has neglect that
// cannot be moved, so there was no write for the lost report to prevent.
INSTANTIATE_TEST_SUITE_P(
    Commands, OutputClosedByItsReader,
    testing::Values(ClosedOutput{"rescue", false, LeftAsItWas},
                    ClosedOutput{"rescue", true, LeftAsItWas},
                    ClosedOutput{"show", false, "write the report to standard output"},
                    ClosedOutput{"show", true, "write the report to standard output"},
                    // Neglect that stays is told only once its report got out.
                    ClosedOutput{"rescue", false, "write the report to standard output",
                                 "capped.pet"}));

}  // namespace

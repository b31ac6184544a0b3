#include "cli/cli.h"

#include <cerrno>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "front/click_runner.h"
#include "front/game_folder/game_folder.h"
#include "front/rescue_command.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace cli {

namespace {

constexpr std::string_view Usage =
    "Usage: pellorin-cli rescue [--dry-run] PET...\n"
    "   or: pellorin-cli show PET...\n"
    "   or: pellorin-cli folder\n"
    "\n"
    "Brings back pets that ran away in Petz 5.\n"
    "\n"
    "  rescue     moves each pet's neglect into its other stats, shows the stats\n"
    "             before and after, and writes the pet file back; a pet with no\n"
    "             neglect is shown and left untouched\n"
    "  --dry-run  shows the same report but writes nothing (the pet file is only\n"
    "             read) and says so on standard error\n"
    "  show       shows each pet's stats; never writes\n"
    "  folder     prints the game's \"Adopted Petz\" folder, where the window's\n"
    "             dialog starts (found in the Wine prefixes under your home\n"
    "             folder, or in WINEPREFIX when set); prints nothing and exits\n"
    "             with status 1 when there is none\n"
    "\n"
    "Close the game and back up your pets first.\n"
    "Exit status: 0 when every pet was handled, 1 when any failed or its report\n"
    "could not be written, 2 for a usage error.\n";

// A report that did not reach the user is a failure: the pet is not written
// after it, and the run ends with status 1.
void CheckDelivered(std::ostream& out, const std::string& path, const char* action) {
  errno = 0;
  out.flush();
  if (out) return;
  const int error = errno != 0 ? errno : EIO;
  // The next pet's report may get through again.
  out.clear();
  throw pet::IoFailure(std::error_code(error, std::generic_category()), path, action);
}

constexpr char ReportLost[] = "write the report to standard output";
constexpr char ReportLostBeforeSave[] =
    "write the report to standard output, so the pet file was left as it was";

// The report goes straight to the output, one line each; there is nothing
// to clear on a terminal.
class StreamReport : public pet::ReportSink {
 public:
  explicit StreamReport(std::ostream& out) : out_(out) {}
  void Clear() override {}
  void Append(std::string_view line) override { out_ << line << '\n'; }

 private:
  std::ostream& out_;
};

// The path from the command line stands in for the one chosen in a dialog.
class GivenPath : public front::FileChooser {
 public:
  explicit GivenPath(const std::string& path) : path_(path) {}
  void SetInitialDir(const std::string&) override {}
  bool Execute() override { return true; }
  std::string FileName() const override { return path_; }

 private:
  const std::string& path_;
};

int UsageError(std::ostream& err, std::string_view problem) {
  err << "pellorin-cli: " << problem << "\nTry 'pellorin-cli --help'.\n";
  return ExitUsage;
}

void Rescue(const std::string& path, bool dryRun, std::ostream& out) {
  StreamReport report(out);
  GivenPath chooser(path);
  front::RescueServices services{report, chooser,
                                 [&] { CheckDelivered(out, path, ReportLostBeforeSave); }, !dryRun};
  front::Button1Click(services);
  CheckDelivered(out, path, ReportLost);
}

void Show(const std::string& path, std::ostream& out) {
  StreamReport report(out);
  pet::LoadPet(path, pet::LoadFor::Reading);
  pet::ShowStats(report);
  CheckDelivered(out, path, ReportLost);
}

bool AsksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// For the help and the version, which are all the output there is.
int Printed(std::ostream& out, std::ostream& err) {
  if (out.flush()) return ExitAllHandled;
  err << "pellorin-cli: cannot write to standard output\n";
  return ExitSomeFailed;
}

// The folder the window's dialog starts in, when the game's folder is there.
int PrintAdoptedPetzFolder(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err) {
  if (args.size() == 2 && AsksForHelp(args[1])) {
    out << Usage;
    return Printed(out, err);
  }
  if (args.size() > 1) return UsageError(err, "folder takes no arguments");
  const std::optional<std::string> folder = front::GameFolder(front::AdoptedPetzFolder);
  if (!folder) return ExitSomeFailed;
  out << *folder << '\n';
  return Printed(out, err);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "missing command");
  const std::string& command = args.front();
  if (AsksForHelp(command)) {
    out << Usage;
    return Printed(out, err);
  }
  if (command == "--version") {
    out << "pellorin-cli " << PELLORIN_VERSION << '\n';
    return Printed(out, err);
  }
  if (command == "folder") return PrintAdoptedPetzFolder(args, out, err);
  if (command != "rescue" && command != "show") {
    return UsageError(err, "unknown command '" + command + "'");
  }

  bool dryRun = false;
  bool optionsEnded = false;
  std::vector<std::string> pets;
  for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
    if (!optionsEnded && *arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && AsksForHelp(*arg)) {
      out << Usage;
      return Printed(out, err);
    } else if (!optionsEnded && command == "rescue" && *arg == "--dry-run") {
      dryRun = true;
    } else if (!optionsEnded && arg->size() > 1 && arg->front() == '-') {
      return UsageError(err, "unknown option '" + *arg + "'");
    } else {
      pets.push_back(*arg);
    }
  }
  if (pets.empty()) return UsageError(err, "no pet file given");

  int status = ExitAllHandled;
  for (const std::string& path : pets) {
    const std::optional<std::string> failure = front::RunCommand([&] {
      if (pets.size() > 1) out << path << ":\n";
      if (command == "rescue") {
        Rescue(path, dryRun, out);
      } else {
        Show(path, out);
      }
    });
    if (failure) {
      out.flush();
      out.clear();
      // The description already starts with the path (or names the output).
      err << "pellorin-cli: " << *failure << '\n';
      status = ExitSomeFailed;
    }
    // Standard output stays as it is: the report is the same as a rescue's.
    if (dryRun) err << "pellorin-cli: " << path << ": dry run, nothing was written\n";
  }
  return status;
}

}  // namespace cli

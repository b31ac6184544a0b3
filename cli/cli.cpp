#include "cli/cli.h"

#include <exception>
#include <ostream>
#include <string_view>

#include "front/rescue_command.h"
#ifdef _WIN32
#include <filesystem>
#else
#include "front/wine_folder.h"
#endif
#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace cli {

namespace {

constexpr std::string_view Usage =
    "Usage: pellorin-cli rescue [--dry-run] PET...\n"
    "       pellorin-cli show PET...\n"
    "       pellorin-cli folder\n"
    "\n"
    "Brings back pets that ran away in Petz 5.\n"
    "\n"
    "  rescue     moves each pet's neglect into its other stats, shows the stats\n"
    "             before and after, and writes the pet file back; a pet with no\n"
    "             neglect is shown and left untouched\n"
    "  --dry-run  shows the same report but writes nothing\n"
    "  show       shows each pet's stats; never writes\n"
    "  folder     prints the game's \"Adopted Petz\" folder, where the window's\n"
    "             dialog starts (found in the Wine prefixes under your home\n"
    "             folder, or in WINEPREFIX when set); prints nothing and exits\n"
    "             with status 1 when there is none\n"
    "\n"
    "Close the game and back up your pets first.\n"
    "Exit status: 0 when every pet was handled, 1 when any failed, 2 for a usage error.\n";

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
  front::RescueServices services{report, chooser, [&out] { out.flush(); }, !dryRun};
  front::Button1Click(services);
}

void Show(const std::string& path, std::ostream& out) {
  StreamReport report(out);
  pet::LoadPet(path, pet::Access::ReadOnly);
  pet::ShowStats(report);
}

// The folder the window's dialog starts in, when the game's folder is there.
int PrintAdoptedPetzFolder(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err) {
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
    out << Usage;
    return ExitAllHandled;
  }
  if (args.size() > 1) return UsageError(err, "folder takes no arguments");
#ifdef _WIN32
  std::error_code error;
  if (!std::filesystem::is_directory(front::AdoptedPetzFolder, error)) return ExitSomeFailed;
  out << front::AdoptedPetzFolder << '\n';
#else
  const auto found =
      front::FindWineFolder(front::AdoptedPetzFolder, front::WineSettingFromEnvironment());
  if (!found) return ExitSomeFailed;
  out << found->Folder.string() << '\n';
#endif
  if (!out.flush()) {
    err << "pellorin-cli: cannot write to the standard output\n";
    return ExitSomeFailed;
  }
  return ExitAllHandled;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "missing command");
  const std::string& command = args.front();
  if (command == "--help" || command == "-h") {
    out << Usage;
    return ExitAllHandled;
  }
  if (command == "--version") {
    out << "pellorin-cli " << PELLORIN_VERSION << '\n';
    return ExitAllHandled;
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
    if (pets.size() > 1) out << path << ":\n";
    try {
      if (command == "rescue") {
        Rescue(path, dryRun, out);
      } else {
        Show(path, out);
      }
    } catch (const std::exception& failure) {
      out.flush();
      // The description already starts with the path.
      err << "pellorin-cli: " << failure.what() << '\n';
      status = ExitSomeFailed;
    }
  }
  return status;
}

}  // namespace cli

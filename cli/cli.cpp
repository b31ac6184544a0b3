#include "cli/cli.h"

#include <cerrno>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "build_settings.h"
#include "cli/pet_patterns.h"
#include "cli/quoted_path.h"
#include "cli/standard_streams.h"
#include "front/click_runner.h"
#include "front/game_folder/game_folder.h"
#include "front/rescue_command.h"
#include "pet/folder_flush.h"
#include "pet/interrupt_cleanup.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/rescue_result.h"
#include "pet/stat_table.h"

namespace cli {

namespace {

#ifdef _WIN32
constexpr bool OnWindows = true;
constexpr std::string_view FolderHelp =
    "  folder     prints the game's \"Adopted Petz\" folder, C:\\Petz\\Petz5\\Adopted\n"
    "             Petz, where the window's dialog starts, when it is there; says\n"
    "             so on standard error and exits with status 1 when it is not\n";
constexpr std::string_view InformationHelp =
    "  --help     prints this help and exits (also -h or /?, and after a command)\n"
    "  --version  prints the version and exits (also after a command)\n";
constexpr std::string_view PetHelp =
    "PET may hold the wildcards * and ? in its file name (\"C:\\Pets\\*.pet\"):\n"
    "it stands for the matching files of that folder, sorted by name (folders,\n"
    "hidden and system files left out); a pattern that matches nothing is a\n"
    "failure, named on standard error.\n";
#else
constexpr bool OnWindows = false;
constexpr std::string_view FolderHelp =
    "  folder     prints the game's \"Adopted Petz\" folder, where the window's\n"
    "             dialog starts (found in the Wine prefixes under your home\n"
    "             folder, or in WINEPREFIX when set); when there is none it says\n"
    "             so on standard error, naming where it looked, and exits with\n"
    "             status 1\n";
constexpr std::string_view InformationHelp =
    "  --help     prints this help and exits (also -h, and after a command)\n"
    "  --version  prints the version and exits (also after a command)\n";
constexpr std::string_view PetHelp =
    "PET may be a Windows path (\"C:\\Petz\\Petz5\\Adopted Petz\\Rex.pet\"), read as\n"
    "the window's file dialog reads one: in the Wine prefix of the folder that\n"
    "'pellorin-cli folder' prints (else WINEPREFIX or ~/.wine), each name in any\n"
    "letter case; a drive that prefix lacks is a failure.\n";
#endif

constexpr std::string_view UsageStart =
    "Usage: pellorin-cli rescue [--dry-run] [--] PET...\n"
    "   or: pellorin-cli show [--] PET...\n"
    "   or: pellorin-cli folder\n"
    "   or: pellorin-cli --help | --version\n"
    "\n"
    "Brings back pets that ran away in Petz 5.\n"
    "\n"
    "  rescue     moves each pet's neglect into its other stats, shows the stats\n"
    "             before and after, and writes the pet file back; a pet with no\n"
    "             neglect is shown and left untouched, and standard error says so\n"
    "  --dry-run  makes every check of the rescue and shows the same report, but\n"
    "             writes nothing, and says so on standard error; a pet the rescue\n"
    "             would refuse gets the same message and exit status\n"
    "  --         ends the options: every argument after it is a pet file, even\n"
    "             one whose name starts with '-'\n"
    "  show       shows each pet's stats; never writes\n";

constexpr std::string_view UsageEnd =
    "\n"
    "With more than one pet, each pet's report follows a line holding its path\n"
    "and a colon, printed once the pet file is loaded; a pet that fails has no\n"
    "such line, only its message on standard error. A path holding a control\n"
    "character (such as a newline) or starting with a double quote is shown in\n"
    "double quotes, with \\n, \\t, \\r, \\\\, \\\" and \\xNN (two hex digits) for\n"
    "those characters, in the report and in messages alike; so no file name can\n"
    "forge a line of the report.\n"
    "\n"
    "The game checks two checksums of a pet file when it loads the pet, and\n"
    "refuses a pet whose checksums are wrong as data corruption. Such a pet is\n"
    "refused by every command and left as it was, as is one whose neglect, or a\n"
    "stat it moves into, is above 255 (the game keeps each stat in four bytes).\n"
    "In a pet file not laid out as the game writes it the checksums cannot be\n"
    "checked: standard error says so first, naming what differs, as the game may\n"
    "refuse such a pet anyway. Neglect that no stat has room for is dropped, and\n"
    "both checksums written anew, only where the pet file is laid out as the\n"
    "game writes it; in any other it stays in neglect, so that the checksum\n"
    "stays right, and standard error says so: what could move is written, and a\n"
    "pet none of whose neglect can move is left as it was, as is one whose\n"
    "neglect would move into or across the markers between its sections.\n"
    "\n"
    "Close the game and back up your pets first.\n"
    "Exit status: 0 when every pet was handled, 1 when any failed, kept neglect\n"
    "or its report could not be written (a closed output ends the run after the\n"
    "pet at hand), 2 for a usage error.\n";

void PrintUsage(std::ostream& out) {
  out << UsageStart << FolderHelp << InformationHelp;
  if (!PetHelp.empty()) out << '\n' << PetHelp;
  out << UsageEnd;
}

// A report that did not reach the user: the pet is not written after it,
// and the run ends with status 1.
class ReportLost : public pet::PetFileError {
 public:
  explicit ReportLost(const pet::PetFileError& failure) : pet::PetFileError(failure) {}
  // Nobody reads the output any more (a pager or `head` has quit): the
  // other pets are left for a run whose report can be read.
  bool OutputClosed() const { return code() == std::errc::broken_pipe; }
};

std::error_code LastWriteError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

void CheckDelivered(std::ostream& out, const std::string& path, const char* action) {
  errno = 0;
  out.flush();
  if (out) return;
  const std::error_code error = LastWriteError();
  // The next pet's report may get through again.
  out.clear();
  throw ReportLost(pet::IoFailure(error, path, action));
}

constexpr char ReportLostAfterSave[] = "write the report to standard output";
constexpr char ReportLostBeforeSave[] =
    "write the report to standard output, so the pet file was left as it was";

// The report goes straight to the output, each line in one write, after
// the pet's header line when there is one: the header comes with the first
// line, so only a pet that loaded has one.
class StreamReport : public pet::ReportSink {
 public:
  StreamReport(std::ostream& out, std::string header) : out_(out), text_(std::move(header)) {
    if (!text_.empty()) text_ += '\n';
  }
  void Clear() override {}
  void Append(std::string_view line) override {
    text_ += line;
    text_ += '\n';
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  std::ostream& out_;
  std::string text_;  // the header, until the first line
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

// A line on standard error about one pet.
void Say(std::ostream& err, const std::string& path, std::string_view text) {
  err << "pellorin-cli: " << QuotedPath(path) << ": " << text << '\n';
}

// A failure's description starts with the path it is about; that path is
// shown quoted as in the report.
void SayFailure(std::ostream& err, const std::string& path, std::string_view description) {
  if (description.starts_with(path + ": ")) {
    Say(err, path, description.substr(path.size() + 2));
  } else {
    err << "pellorin-cli: " << QuotedPath(description) << '\n';
  }
}

// What a rescue did with a pet that loaded and was reported on.
enum class Outcome { Rescued, HadNoNeglect };

Outcome Rescue(const std::string& path, const std::string& header, bool dryRun,
               pet::FolderFlushBatch* batch, std::ostream& out, std::ostream& err) {
  StreamReport report(out, header);
  GivenPath chooser(path);
  bool hadNeglect = false;
  // Called only for a pet with neglect, just before it would be written.
  const auto beforeSave = [&] {
    hadNeglect = true;
    CheckDelivered(out, path, ReportLostBeforeSave);
  };
  front::RescueServices services{report, chooser, beforeSave, !dryRun, batch};
  // Told on standard error, where a failed save says the pet file is as it
  // was.
  services.Note = [&](const std::string& note) { Say(err, path, note); };
  services.ReportUnsavedRescue = false;
  try {
    // The command behind the window's click; the window's own part of the
    // click (its dialog's folder, its memo cleared) has no place here.
    front::GetPetBack(services);
  } catch (const pet::NeglectLeft&) {
    // It comes after the report, which must have reached its reader first.
    CheckDelivered(out, path, ReportLostAfterSave);
    throw;
  }
  CheckDelivered(out, path, ReportLostAfterSave);
  return hadNeglect ? Outcome::Rescued : Outcome::HadNoNeglect;
}

void Show(const std::string& path, const std::string& header, std::ostream& out,
          std::ostream& err) {
  StreamReport report(out, header);
  pet::LoadPet(path, pet::LoadFor::Reading);
  if (const std::string note = pet::UncheckedChecksumsNote(); !note.empty()) Say(err, path, note);
  pet::ShowStats(report);
  CheckDelivered(out, path, ReportLostAfterSave);
}

bool AsksForHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h" || (OnWindows && arg == "/?");
}

bool AsksForVersion(const std::string& arg) { return arg == "--version"; }

// For the help, the version and the folder, which are all the output there
// is.
int Printed(std::ostream& out, std::ostream& err) {
  errno = 0;
  if (out.flush()) return ExitAllHandled;
  const std::error_code error = LastWriteError();
  err << "pellorin-cli: cannot write to standard output: " << pet::ErrorText(error) << " (error "
      << error.value() << ")\n";
  return ExitSomeFailed;
}

int PrintVersion(std::ostream& out, std::ostream& err) {
  out << "pellorin-cli " << PELLORIN_VERSION << '\n';
  return Printed(out, err);
}

// The folder the window's dialog starts in, when the game's folder is there.
int PrintAdoptedPetzFolder(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err) {
  if (args.size() == 2 && AsksForHelp(args[1])) {
    PrintUsage(out);
    return Printed(out, err);
  }
  if (args.size() == 2 && AsksForVersion(args[1])) return PrintVersion(out, err);
  if (args.size() > 1) return UsageError(err, "folder takes no arguments");
  const std::optional<std::string> folder =
      front::game_folder::GameFolder(front::AdoptedPetzFolder);
  if (!folder) {
    err << "pellorin-cli: no game folder \"" << front::AdoptedPetzFolder << "\" found "
        << front::game_folder::GameFolderSearched() << '\n';
    return ExitSomeFailed;
  }
  out << *folder << '\n';
  return Printed(out, err);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "missing command");
  const std::string& command = args.front();
  if (AsksForHelp(command)) {
    PrintUsage(out);
    return Printed(out, err);
  }
  if (AsksForVersion(command)) return PrintVersion(out, err);
  if (command == "folder") return PrintAdoptedPetzFolder(args, out, err);
  if (command != "rescue" && command != "show") {
    return UsageError(err, "unknown command '" + command + "'");
  }

  bool dryRun = false;
  bool optionsEnded = false;
  std::vector<std::string> arguments;
  for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
    if (!optionsEnded && *arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && AsksForHelp(*arg)) {
      PrintUsage(out);
      return Printed(out, err);
    } else if (!optionsEnded && AsksForVersion(*arg)) {
      return PrintVersion(out, err);
    } else if (!optionsEnded && command == "rescue" && *arg == "--dry-run") {
      dryRun = true;
    } else if (!optionsEnded && arg->size() > 1 && arg->front() == '-') {
      return UsageError(err, "unknown option '" + *arg + "'");
    } else {
      arguments.push_back(*arg);
    }
  }
  if (arguments.empty()) return UsageError(err, "no pet file given");

  int status = ExitAllHandled;
  std::vector<std::string> pets;
  for (const std::string& argument : arguments) {
    const std::vector<std::string> named = PetFilesNamedBy(argument);
    if (named.empty()) {
      Say(err, argument, "no file matches this pattern");
      status = ExitSomeFailed;
    }
    pets.insert(pets.end(), named.begin(), named.end());
  }

  const bool withHeaders = pets.size() > 1;
  // Each folder is flushed once, after all its pets' renames; the run tells
  // of success only after that. Each rescue is handed the batch.
  std::optional<pet::FolderFlushBatch> folderFlush;
  if (command == "rescue" && !dryRun) folderFlush.emplace();
  pet::FolderFlushBatch* const batch = folderFlush ? &*folderFlush : nullptr;
  for (const std::string& given : pets) {
    std::string path = given;
    try {
      // A Windows path leads where the window's dialog would take it.
      path = front::game_folder::LocalGamePath(given, front::AdoptedPetzFolder);
      const std::string header = withHeaders ? QuotedPath(path) + ":" : "";
      if (command == "show") {
        Show(path, header, out, err);
      } else if (Rescue(path, header, dryRun, batch, out, err) == Outcome::HadNoNeglect) {
        Say(err, path, "has no neglect, so the pet file was left as it was");
      } else if (dryRun) {
        Say(err, path, "dry run, nothing was written");
      }
    } catch (const ReportLost& lost) {
      SayFailure(err, path, lost.what());
      status = ExitSomeFailed;
      if (lost.OutputClosed()) break;
    } catch (...) {
      // What was printed of the pet's report is flushed before its message.
      out.flush();
      out.clear();
      SayFailure(err, path, front::FailureDescription(std::current_exception()));
      status = ExitSomeFailed;
    }
  }
  if (folderFlush) {
    for (const pet::FolderFlushBatch::Failure& failure : folderFlush->Flush()) {
      SayFailure(err, failure.Path, failure.Error.what());
      status = ExitSomeFailed;
    }
  }
  return status;
}

int RunProgram(const std::vector<std::string>& args) {
  // Ctrl+C, a signal or closing the console during a save removes its temporary.
  pet::RemoveTemporaryOnInterrupt();
  const auto outputBuffer = OpenStandardStream(StandardStream::Output);
  const auto errorBuffer = OpenStandardStream(StandardStream::Error);
  std::ostream out(outputBuffer.get());
  std::ostream err(errorBuffer.get());
  // Each message on its own as soon as it is complete, as std::cerr does.
  err.setf(std::ios::unitbuf);
  const int status = RunCli(args, out, err);
  out.flush();
  return status;
}

}  // namespace cli

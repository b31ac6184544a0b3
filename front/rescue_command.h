#pragma once

#include <functional>
#include <string>

#include "pet/report_sink.h"

namespace pet {
class FolderFlushBatch;
}  // namespace pet

namespace front {

// Where the pet lives when the game is installed in its usual place.
inline constexpr char AdoptedPetzFolder[] = R"(C:\Petz\Petz5\Adopted Petz)";

// The file-open dialog seen as a service.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual void SetInitialDir(const std::string& folder) = 0;
  // Runs the dialog; true when a file was chosen, false when cancelled.
  virtual bool Execute() = 0;
  // The chosen file's full path.
  virtual std::string FileName() const = 0;
};

// What the rescue command needs of the program that hosts it.
struct RescueServices {
  pet::ReportSink& Report;
  FileChooser& Chooser;
  // Lets pending window messages run, so the report is painted before the
  // disk write starts.
  std::function<void()> FlushMessages;
  // False for a dry run: everything happens but the save, and whatever the
  // save would refuse before writing is refused as it would be.
  bool WriteBack = true;
  // The batch of many rescues this one is part of (pellorin-cli's), which
  // flushes the pet's folder once at its end; null for a single rescue.
  pet::FolderFlushBatch* Batch = nullptr;
  // Where a line about the pet file itself goes, such as that its checksums
  // could not be checked: when not set, into the report before the stats
  // (the windows); the command line says it on standard error.
  std::function<void(const std::string&)> Note = nullptr;
  // Whether a save that failed before the rescued pet was in place adds
  // pet::RescueNotSaved after the stats, so that the report, read once the
  // error box is gone, shows no rescue that did not happen; the command
  // line's failure on standard error says so already.
  bool ReportUnsavedRescue = true;
};

// The click on "Get runaway back": clears the report, points the dialog at
// the adopted pets folder and runs GetPetBack. Failures propagate as
// pet::PetFileError for the host to show.
void Button1Click(RescueServices& services);

// Lets the user choose a pet file, reports its stats and, when the pet is
// neglected, rescues it, reports the stats again and writes the file back.
// A pet file whose checksums could not be checked gets a note first.
// Neglect that stays in the pet, in part or whole, ends it with
// pet::NeglectLeft once the rest is done.
void GetPetBack(RescueServices& services);

}  // namespace front

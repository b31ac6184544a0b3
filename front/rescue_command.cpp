#include "front/rescue_command.h"

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/rescue_result.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"

namespace front {

void Button1Click(RescueServices& services) {
  services.Report.Clear();
  services.Chooser.SetInitialDir(AdoptedPetzFolder);
  GetPetBack(services);
}

void GetPetBack(RescueServices& services) {
  if (!services.Chooser.Execute()) return;
  // Loaded for rewriting in a dry run too, so that it refuses what the rescue
  // would, in the same words; on Linux neither load opens the pet for writing.
  // The save takes what it needs of the load, its batch and the file the
  // path leads to among it, from loaded.
  const pet::LoadedPet loaded =
      pet::LoadPet(services.Chooser.FileName(), pet::LoadFor::Rewriting, services.Batch);
  for (const std::string& note : {pet::UncheckedChecksumsNote(), pet::UnseenWritersNote(loaded)}) {
    if (note.empty()) continue;
    if (services.Note) {
      services.Note(note);
    } else {
      services.Report.Append(note);
    }
  }
  services.Report.Append("old info");
  pet::ShowStats(services.Report);
  const pet::RescueResult rescue = pet::RedistributeNeglectOfLoadedPet();
  if (!rescue.Changed()) {
    // Nothing to write, but a copy a killed save left is still cleared; a
    // dry run only lets go of the pet.
    if (services.WriteBack) {
      pet::ClearAbandonedTemporary(loaded);
    } else {
      pet::ReleaseLoadedPet(loaded);
    }
    pet::CheckNeglectCleared(services.Chooser.FileName(), rescue, false);
    return;
  }
  services.Report.Append("new info");
  pet::ShowStats(services.Report);
  if (services.FlushMessages) services.FlushMessages();
  if (services.WriteBack) {
    try {
      pet::SavePet(loaded);
    } catch (const pet::FailedAfterReplace&) {
      throw;  // the rescued pet is in place
    } catch (...) {
      // Told before the failure goes on to its box.
      if (services.ReportUnsavedRescue) services.Report.Append(pet::RescueNotSaved);
      throw;
    }
  } else {
    pet::CheckSaveCanStart(loaded);
  }
  // Neglect that could not move is told after what could move was written.
  pet::CheckNeglectCleared(services.Chooser.FileName(), rescue, services.WriteBack);
}

}  // namespace front

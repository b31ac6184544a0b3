/*
 * Words the errors for a pet file that another program holds or writes during a rescue, and a note
 * for when such a program could go unnoticed. The error functions build a PetFileError and return
 * it, so throwing it is up to the caller; all of them carry device_or_resource_busy and go through
 * Refusal, which puts the path in front. UnseenWritersNote instead reads the load's record and
 * returns plain text without the path.
 */
#include "pet/other_writers.h"

#include "pet/folder_batch_steps.h"
#include "pet/loaded_file.h"
#include "pet/save_pet.h"
#include "pet/system/file_calls.h"

namespace pet {

namespace {

// What another program did to the pet, which the rescue yields to: the
// game may still be running.
PetFileError YieldedToTheGame(const std::string& path, const char* what, const char* notDone) {
  // The pieces form one sentence, so what must be a full clause and notDone a participle:
  // "rescued" gives "(is the game still running?), so it was not rescued; close the game first".
  return Refusal(std::errc::device_or_resource_busy, path,
                 std::string(what) + " (is the game still running?), so it was not " + notDone +
                     "; close the game first, then rescue the pet again");
}

}  // namespace

PetFileError HeldOpenForWriting(const std::string& path) {
  return YieldedToTheGame(path, "another program has the pet file open for writing", "rescued");
}

PetFileError HeldOpenByAnotherProgram(const std::string& path) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 "another program has the pet file open (is the game still running?), so it was "
                 "not rescued; close the game, or the program that has the pet open, then rescue "
                 "the pet again");
}

PetFileError OpenedForWritingMeanwhile(const std::string& path) {
  return YieldedToTheGame(path, "another program opened the pet file for writing during the rescue",
                          "overwritten");
}

PetFileError ChangedMeanwhile(const std::string& path) {
  return YieldedToTheGame(path, "the pet file changed on disk since it was opened", "overwritten");
}

// The text sends the user to aside, to check it and then remove it, so the caller must leave that
// file on disk.
PetFileError ChangedMeanwhileAsideKept(const std::string& path, const std::string& aside) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 "the pet file changed on disk twice during the rescue (is the game still "
                 "running?), so it was not overwritten; " +
                     aside +
                     " holds the pet file as it was before the last change: close the game, check "
                     "the pet in it, then remove " +
                     aside);
}

// Here the pet file already holds the rescued pet, and aside must be kept, since the other
// program's writes land there.
PetFileError WroteAsThePetWasReplaced(const std::string& path, const std::string& aside) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 "the rescued pet is in place, but another program tried to write the pet file "
                 "while the pet was being replaced (is the game still running?); what it writes "
                 "goes to " +
                     aside +
                     ", the pet file as it was before, which is kept: close the game, then move " +
                     aside +
                     " back in place of the pet file to keep what the game wrote, or "
                     "remove it to keep the rescued pet");
}

PetFileError SavedTwiceMeanwhile(const std::string& path, const std::string& name) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 "another program saved the pet file twice as it was being replaced (is the game "
                 "still running?), so it was not overwritten; the pet file holds the first save, "
                 "and " +
                     name +
                     " the second, which was kept: close the game first, then move it in place "
                     "of the pet file to keep the second save, or else remove it");
}

PetFileError OpenedForWritingAsReplaced(const std::string& path) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 "the rescued pet is in place, but another program opened the old pet file for "
                 "writing just as it was replaced (is the game still running?), so what it "
                 "writes there is lost; close the game, then check the pet in it");
}

std::string UnseenWritersNote(const LoadedPet& loaded) {
  const LoadRecord& record = RecordOf(loaded);
  // Guarded is tested first, so the system is asked only about a file the load did guard. An empty
  // note means there is nothing to warn of.
  if (record.Guarded && system::GuardSeesEarlierWriters(record.File)) return "";
  // Ownership decides first: a file of user 1000 rescued by user 1001 is reported as not yours,
  // and the file system is named only when the two match.
  const char* why = record.Status.Rights.Owner != EffectiveUser(record.Batch)
                        ? "the pet file is not yours"
                        : "this file system lets no program hold the pet file against writers";
  return std::string(why) +
         ", so Pellorin cannot tell whether a program that already has it open (the game, if "
         "it is still running) will write it after the rescue; close the game before rescuing "
         "the pet";
}

}  // namespace pet

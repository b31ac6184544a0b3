/*
 * Builds the pets, the expected messages and the step hook that the fault tests share. The pets
 * are made once and handed out by reference, so a test can write one to disk and later compare the
 * file with the same bytes. The message builders spell out in full what a failed save should say,
 * to be compared with the text FailureOf catches. A StepHook routes the save's steps to a test's
 * function through one variable of this file, so only one hook can be in use at a time.
 */
#include "tests/faults/fault_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/stat_table.h"

namespace fault_support {

namespace {

std::function<int(pet::SaveStep)> CurrentHook;

int CallCurrentHook(pet::SaveStep step) { return CurrentHook(step); }

std::string ToldToCloseTheGame(const std::string& path, const char* what) {
  return path + ": " + what + " (is the game still running?), so it was not overwritten; " +
         CloseTheGame;
}

}  // namespace

const Bytes& OldPet() {
  // Built on the first call and never again, so its address is stable too: tests tell the pets
  // apart by pointer.
  static const Bytes pet = testing_support::MakeGamePet(5500, testing_support::Runaway);
  return pet;
}

const Bytes& NewPet() {
  static const Bytes pet = testing_support::MakeGamePet(5500, testing_support::RunawayRescued);
  return pet;
}

const Bytes& GamesSave() {
  static const Bytes pet = testing_support::MakeGamePet(5500, testing_support::GameSaved);
  return pet;
}

std::string OldPetIn(const testing_support::TempDir& dir) {
  const std::string path = dir.File("Whiskers.pet");
  testing_support::WriteFile(path, OldPet());
  return path;
}

void LoadAndRescue(const std::string& path) {
  pet::LoadPet(path);
  // ASSERT_EQ returns from this function only, so after a failure here the calling test still runs
  // on.
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
}

std::string FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const pet::PetFileError& failure) {
    // Copied into the returned string before the exception is destroyed. Exceptions of other types
    // pass through to the test.
    return failure.what();
  }
  return "";
}

std::string FolderFlushFailed(const std::string& path) {
  return path + ": cannot flush the pet file's folder to disk: " + std::strerror(EIO) +
         " (error 5); the rescued pet is in place, but the disk reported an error, so the "
         "rescue may not survive a crash";
}

std::string ChangedOnDiskMessage(const std::string& path) {
  return ToldToCloseTheGame(path, "the pet file changed on disk since it was opened");
}

namespace {

std::string HiddenNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // "a/Whiskers.pet" gives "a/.Whiskers.pet~pellorin-save". Without a slash, npos + 1 wraps to 0,
  // so the folder part is empty and the whole path is the name.
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "~pellorin-save";
}

constexpr char MayHold[] =
    "it may hold a save of the game's, or the pet from before or after an interrupted rescue";
constexpr char LookAtIt[] =
    "look at it, move it in place of the pet file if it holds the pet you want, or else remove "
    "it";

}  // namespace

std::string NoUnfinishedCopyInTheWay(const std::string& path) {
  return path + ": cannot be saved, because " + HiddenNameOf(path) +
         " is in the way, and no save left it unfinished: " + MayHold + ", so it is kept; " +
         LookAtIt + ", then try again";
}

std::string NoUnfinishedCopyKept(const std::string& path) {
  return path + ": the pet file was left as it was, but " + HiddenNameOf(path) +
         " beside it was kept, as no save left it unfinished: " + MayHold + "; " + LookAtIt;
}

std::string SavedTwiceMessage(const std::string& path) {
  return path +
         ": another program saved the pet file twice as it was being replaced (is the game still "
         "running?), so it was not overwritten; the pet file holds the first save, and " +
         HiddenNameOf(path) +
         " the second, which was kept: close the game first, then move it in place of the pet "
         "file to keep the second save, or else remove it";
}

std::string OpenedForWritingMessage(const std::string& path) {
  return ToldToCloseTheGame(path,
                            "another program opened the pet file for writing during the rescue");
}

StepHook::StepHook(std::function<int(pet::SaveStep)> onStep) {
  // Set before the hook is installed, as calling an empty std::function throws; the destructor
  // undoes the two in reverse order.
  CurrentHook = std::move(onStep);
  pet::InstalledSaveFaultHook = CallCurrentHook;
}

StepHook::~StepHook() {
  pet::InstalledSaveFaultHook = nullptr;
  CurrentHook = nullptr;
}

std::map<std::string, Bytes> Snapshot(const std::string& folder) {
  std::map<std::string, Bytes> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // is_regular_file follows links, so a link to a file needs the second test to count as a link.
    entries[name] = entry.is_regular_file() && !entry.is_symlink()
                        ? testing_support::ReadFile(entry.path().string())
                        : Bytes{};
  }
  return entries;
}

}  // namespace fault_support

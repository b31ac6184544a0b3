#pragma once

#include <functional>
#include <map>
#include <string>

#include "pet/system/fault_seam.h"
#include "tests/test_files.h"

namespace fault_support {

using testing_support::Bytes;

// The pet of the fault tests (three blocks: 2000, 2000 and 1500 bytes), laid
// out as the game writes it, as it is before its rescue and after it, and as
// the game saves it meanwhile.
const Bytes& OldPet();
const Bytes& NewPet();
const Bytes& GamesSave();
// Writes the old pet to dir as Whiskers.pet; its path.
std::string OldPetIn(const testing_support::TempDir& dir);

// Loads the pet at path and moves its neglect, as a rescue does before it
// saves.
void LoadAndRescue(const std::string& path);

// The message of the PetFileError body throws, or "" when it throws none.
std::string FailureOf(const std::function<void()>& body);

// What the core says of the pet at path when the disk fails to flush its
// folder after the replace, and when the game wrote it during the rescue.
std::string FolderFlushFailed(const std::string& path);
std::string ChangedOnDiskMessage(const std::string& path);
std::string OpenedForWritingMessage(const std::string& path);
// What the core says of a file at the pet's hidden name that no save left
// unfinished (perhaps the game's save), which it keeps: a save's refusal,
// and a rescue with nothing to write; and of a second save of the game
// that the exchange back brought there.
std::string NoUnfinishedCopyInTheWay(const std::string& path);
std::string NoUnfinishedCopyKept(const std::string& path);
std::string SavedTwiceMessage(const std::string& path);
// How those end, and every refusal that blames the running game.
inline constexpr char CloseTheGame[] = "close the game first, then rescue the pet again";

// Calls onStep before every step of a save while it lives; onStep returns
// the errno to fail the step with, or 0.
class StepHook {
 public:
  explicit StepHook(std::function<int(pet::SaveStep)> onStep);
  ~StepHook();
  StepHook(const StepHook&) = delete;
  StepHook& operator=(const StepHook&) = delete;
};

// Runs body in a child process and returns its wait status. The child exits
// with 0 when body returns and with 1 when it throws.
int InChild(const std::function<void()>& body);

// Leaves at the pet's hidden name (the temporary's) what a rescue of the
// pet at path leaves there when it is killed (SIGKILL) as it writes: a part
// of the rescued pet, marked as the save's unfinished copy. The pet file
// stays as it was.
void LeaveUnfinishedCopy(const std::string& path);

// Another program, such as the game, saving the pet file at path while a
// rescue runs: save runs in a child process, holding none of the files this
// process has open. A save that opens the pet file for writing (opensIt)
// first tries without waiting: where a rescue's guard keeps it out, that try
// breaks the guard, and the real open waits until the rescue lets go of the
// pet. The constructor returns once the save is done or waits so.
class GameSave {
 public:
  GameSave(const std::string& path, bool opensIt, std::function<void()> save);
  ~GameSave();
  GameSave(const GameSave&) = delete;
  GameSave& operator=(const GameSave&) = delete;

  // Whether the save had to wait for a rescue to let go of the pet.
  bool Waited() const { return waited_; }
  // Waits for the save to end; whether it ran to its end.
  bool Finish();

 private:
  int child_ = -1;
  bool waited_ = false;
  bool finished_ = false;
  bool succeeded_ = false;
};

// Another program, such as the game, that holds the pet file at path open
// for writing from its construction on, in a process of its own (as user,
// when not -1, which needs root), and writes save over it in place when
// told, as a game that keeps its pet open while it runs.
class HeldOpenGame {
 public:
  HeldOpenGame(const std::string& path, const Bytes& save, int user = -1);
  ~HeldOpenGame();
  HeldOpenGame(const HeldOpenGame&) = delete;
  HeldOpenGame& operator=(const HeldOpenGame&) = delete;

  // Whether it has the pet file open.
  bool Opened() const { return opened_; }
  // Writes the save, flushes and closes the file; returns once done,
  // whether it was saved. From any process forked after the construction.
  bool SaveNow();

 private:
  int child_ = -1;
  int go_ = -1;    // a byte here: save now
  int done_ = -1;  // a byte from here: saved
  bool opened_ = false;
};

// Every entry of folder: regular files with their bytes, others with an
// empty value, so that any change to the folder shows.
std::map<std::string, Bytes> Snapshot(const std::string& folder);

}  // namespace fault_support

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pet/pet_error.h"

namespace pet {

// A rescue of many pets flushes each folder once, after the batch's
// renames: each LoadPet is given the batch, and the save of that load
// leaves its folder to it (pet/folder_batch_steps.h). Each new file is on
// disk before its rename, so a crash leaves every pet old or new; only the
// renames since the last flush may be undone. A run tells of success only
// after Flush.
class FolderFlushBatch {
 public:
  FolderFlushBatch();
  // Flushes what is left, telling nobody: for unwinding.
  ~FolderFlushBatch();
  FolderFlushBatch(const FolderFlushBatch&) = delete;
  FolderFlushBatch& operator=(const FolderFlushBatch&) = delete;

  // A pet with something to tell once its new file is in place.
  struct Failure {
    std::string Path;  // the pet file as the user named it
    PetFileError Error;
  };
  // Flushes each folder noted since the last call, in order, and returns
  // each pet with anything to tell, in SavePet's words.
  std::vector<Failure> Flush();

  // Internal to the pet core (pet/folder_batch_steps.h).
  struct Notes;
  Notes& Noted() { return *notes_; }

 private:
  std::unique_ptr<Notes> notes_;
};

}  // namespace pet

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pet/pet_error.h"

namespace pet {

// A rescue of many pets flushes each folder once, after the batch's renames,
// instead of once a pet. The batch travels as a value: the command hands it
// to each LoadPet, the LoadedPet returned records it, and SavePet of that
// load leaves the folder of the pet it replaced to it (the steps of
// pet/folder_batch_steps.h take it as a parameter). Each pet's new file is
// still on disk before its rename, so a crash meanwhile leaves every pet
// exactly old or exactly new, and only the renames since the last flush may
// be undone. A run tells of success only after Flush. A load without a batch
// (the window's single rescue) has SavePet flush the folder at once.
class FolderFlushBatch {
 public:
  FolderFlushBatch();
  // Flushes what Flush was not called for, telling nobody: for unwinding.
  // The last load, should it be of this batch, no longer is.
  ~FolderFlushBatch();
  FolderFlushBatch(const FolderFlushBatch&) = delete;
  FolderFlushBatch& operator=(const FolderFlushBatch&) = delete;

  // A pet whose folder the disk failed to flush, or of which something
  // else is true once its new file is in place (see SavePet).
  struct Failure {
    std::string Path;  // the pet file as the user named it
    PetFileError Error;
  };
  // Flushes each folder noted since the last call once, in the order first
  // noted, and tells what is true of its pets then: one failure for each
  // pet of a folder the disk refuses, or with anything else to tell, with
  // the message SavePet gives on its own.
  std::vector<Failure> Flush();

  // What the batch has noted and learnt of its pets so far, for the steps
  // of their saves (pet/folder_batch_steps.h); internal to the pet core.
  struct Notes;
  Notes& Noted() { return *notes_; }

 private:
  std::unique_ptr<Notes> notes_;
};

}  // namespace pet

#pragma once

#include <string>
#include <vector>

#include "pet/pet_error.h"

namespace pet {

// A rescue of many pets flushes each folder once, after the batch's renames,
// instead of once a pet. While a FolderFlushBatch lives, SavePet leaves the
// folder of each pet it replaced to it; each pet's new file is still on disk
// before its rename, so a crash meanwhile leaves every pet exactly old or
// exactly new, and only the renames since the last flush may be undone. A
// run tells of success only after Flush. Without a batch (the window's
// single rescue), SavePet flushes the folder at once. Batches do not nest.
class FolderFlushBatch {
 public:
  FolderFlushBatch();
  // Flushes what Flush was not called for, telling nobody: for unwinding.
  ~FolderFlushBatch();
  FolderFlushBatch(const FolderFlushBatch&) = delete;
  FolderFlushBatch& operator=(const FolderFlushBatch&) = delete;

  // A pet whose folder the disk failed to flush.
  struct Failure {
    std::string Path;  // the pet file as the user named it
    PetFileError Error;
  };
  // Flushes each folder noted since the last call once, in the order first
  // noted; a folder the disk refuses gives one failure for each pet in it,
  // with the message SavePet gives on its own.
  std::vector<Failure> Flush();
};

}  // namespace pet

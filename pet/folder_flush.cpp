/*
 * Holds the folders queued by FlushFolderOfReplaced until Flush syncs each and reports its pets;
 * the destructor syncs whatever was queued after the last Flush.
 */
#include "pet/folder_flush.h"

#include <optional>
#include <utility>

#include "pet/folder_batch_steps.h"
#include "pet/loaded_file.h"
#include "pet/system/file_calls.h"

namespace pet {

FolderFlushBatch::FolderFlushBatch() : notes_(std::make_unique<Notes>()) {}

FolderFlushBatch::~FolderFlushBatch() {
  for (const Notes::PendingFolder& pending : notes_->Folders) system::SyncFolder(pending.Folder);
  // A later save of the last load, with the batch gone, flushes at once.
  LoadRecord& last = LastLoad();
  if (last.Batch == this) last.Batch = nullptr;
}

std::vector<FolderFlushBatch::Failure> FolderFlushBatch::Flush() {
  // Folders and IndexOf must be emptied together: an index left behind would point past the end of
  // the new list.
  std::vector<Notes::PendingFolder> folders = std::move(notes_->Folders);
  notes_->Folders.clear();
  notes_->IndexOf.clear();
  std::vector<Failure> failures;
  for (Notes::PendingFolder& pending : folders) {
    // One result serves all the folder's pets, so a failed sync is told for each.
    const std::error_code error = SyncFolderStep(pending.Folder);
    for (Notes::PendingPet& pet : pending.Pets) {
      if (std::optional<PetFileError> told = pet.Told.Message(pet.Path, error)) {
        failures.push_back({pet.Path, std::move(*told)});
      }
    }
  }
  return failures;
}

}  // namespace pet

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pet/folder_flush.h"
#include "pet/pet_error.h"
#include "pet/system/file_calls.h"

namespace pet {

// The steps of a save that a FolderFlushBatch (pet/folder_flush.h) takes
// over or answers once for its pets; without a batch (null) they run at
// once. What each remembered answer saves: bench/README.md.

// What is true of a pet once its new file is in place although part of its
// save failed, told in one message.
struct ToldAfterReplace {
  std::vector<PetFileError> Parts;
  // The one message, a refused flush of the folder last (flushed: the
  // flush's error), or nothing when all went well.
  std::optional<PetFileError> Message(const std::string& path, std::error_code flushed);
};

// What a batch has noted and learnt of its pets so far.
struct FolderFlushBatch::Notes {
  // A pet renamed, and what is to be told of it with its folder's flush.
  struct PendingPet {
    std::string Path;
    ToldAfterReplace Told;
  };
  // A folder to flush, with the pets renamed in it.
  struct PendingFolder {
    std::string Folder;
    std::vector<PendingPet> Pets;
  };
  std::vector<PendingFolder> Folders;
  std::unordered_map<std::string, std::size_t> IndexOf;
  // The answers asked once a batch, by what each depends on.
  std::unordered_map<std::string, std::map<std::uint32_t, std::error_code>> Replacing;
  std::unordered_map<std::string, bool> PassesOnFlags;
  std::unordered_map<std::string, bool> PassesOnAccessList;
  std::optional<std::uint32_t> User;
};

std::error_code SyncFolderStep(const std::string& folder);

// After the replace: flushes folder now and returns told's Message; in a
// batch, notes both for its Flush.
std::optional<PetFileError> FlushFolderOfReplaced(FolderFlushBatch* batch, const std::string& path,
                                                  const std::string& folder, ToldAfterReplace told);

// system::CheckFolderAllowsReplacing once a batch for each folder and file
// owner, asked anew once the file system turned read-only
// (system::CheckStillWritable) or a temporary could not be created there
// (ForgetFolderAnswers).
std::error_code FolderAllowsReplacing(FolderFlushBatch* batch, const std::string& folder,
                                      const system::FileStatus& file);

void ForgetFolderAnswers(FolderFlushBatch* batch, const std::string& folder);

// system::EffectiveUser once a batch.
std::uint32_t EffectiveUser(FolderFlushBatch* batch);

// system::FolderPassesOnAccessList and FolderPassesOnFlags once a batch for
// each folder; without a batch true, so that the save asks its new file.
bool FolderPassesOnAccessList(FolderFlushBatch* batch, const std::string& folder);
bool FolderPassesOnFlags(FolderFlushBatch* batch, const std::string& folder);

}  // namespace pet

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pet/folder_flush.h"
#include "pet/pet_error.h"
#include "pet/system/file_calls.h"

namespace pet {

// The steps of a save that a FolderFlushBatch (pet/folder_flush.h) takes
// over or answers once for its pets. batch is the one the load belongs to
// (LoadRecord::Batch); without one (null), they run at once.

// What is true of a pet once its new file is in place although part of its
// save failed: each part in the words it has alone, all of it told in one
// message that names the pet once.
struct ToldAfterReplace {
  std::vector<PetFileError> Parts;
  // The one message, or nothing when all went well.
  std::optional<PetFileError> Message(const std::string& path) const;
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
  // The answers of CheckFolderAllowsReplacing, by folder and file owner.
  std::map<std::pair<std::string, std::uint32_t>, std::error_code> Replacing;
  // The answers of FolderPassesOnFlags and FolderPassesOnAccessList, by
  // folder.
  std::unordered_map<std::string, bool> PassesOnFlags;
  std::unordered_map<std::string, bool> PassesOnAccessList;
  // The answer of EffectiveUser.
  std::optional<std::uint32_t> User;
  // The answers of CheckRightsCanBeKept, by folder, owner, group and mode.
  std::map<std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>, std::error_code>
      RightsKept;
};

// What the save of the pet at path says when the disk refuses to flush its
// folder.
PetFileError FolderFlushFailure(const std::error_code& error, const std::string& path);

// The system call of SyncFolder, a step of the save.
std::error_code SyncFolderStep(const std::string& folder);

// After SavePet's replace: flushes folder now and returns all that is told
// of the pet at path, a refused flush last, as one message; or, in a batch,
// notes the folder and told for the batch's Flush, which tells them so.
std::optional<PetFileError> FlushFolderOfReplaced(FolderFlushBatch* batch, const std::string& path,
                                                  const std::string& folder, ToldAfterReplace told);

// system::CheckFolderAllowsReplacing, asked once a batch for each folder and
// owner of the file: the pets of one folder get the same answer, unless it
// turns out wrong. A folder that allowed it is looked at again
// (system::CheckStillWritable), and asked again once its file system is
// read-only; any other change shows when a save cannot create its
// temporary there, which forgets the answers (ForgetFolderAnswers), and
// the save's own calls still fail safely.
std::error_code FolderAllowsReplacing(FolderFlushBatch* batch, const std::string& folder,
                                      const system::FileStatus& file);

// Forgets what FolderAllowsReplacing noted of folder in batch (null: none),
// so that the next pet there asks again.
void ForgetFolderAnswers(FolderFlushBatch* batch, const std::string& folder);

// system::CheckRightsCanBeKept for the file target in folder, asked once a
// batch for each folder, owner, group and mode: the pets of one folder that
// are alike get the same answer.
std::error_code RightsCanBeKept(FolderFlushBatch* batch, const std::string& folder,
                                const std::string& target, const system::FileStatus& file);

// system::EffectiveUser, asked once a batch.
std::uint32_t EffectiveUser(FolderFlushBatch* batch);

// system::FolderPassesOnAccessList, asked once a batch for each folder;
// without a batch, true, so that the save looks at its new file itself.
bool FolderPassesOnAccessList(FolderFlushBatch* batch, const std::string& folder);

// system::FolderPassesOnFlags, asked once a batch for each folder; without
// a batch, true, so that the save looks at its new file itself instead.
bool FolderPassesOnFlags(FolderFlushBatch* batch, const std::string& folder);

}  // namespace pet

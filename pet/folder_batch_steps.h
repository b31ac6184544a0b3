#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "pet/system/file_calls.h"

namespace pet {

class FolderFlushBatch;

// The steps of a save that a FolderFlushBatch (pet/folder_flush.h) takes
// over or answers once for its pets. batch is the one the load belongs to
// (LoadedPet::Batch); without one (null), they run at once.

// After SavePet's rename: flushes target's folder now, or notes it for the
// batch. Throws PetFileError naming path when the flush fails.
void FlushFolderOfReplaced(FolderFlushBatch* batch, const std::string& path,
                           const std::string& target);

// system::CheckFolderAllowsReplacing, asked once a batch for each folder and
// owner of the file: the pets of one folder get the same answer. Should the
// folder change during the batch, the save's own calls still fail safely.
std::error_code FolderAllowsReplacing(FolderFlushBatch* batch, const std::string& folder,
                                      const system::FileStatus& file);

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

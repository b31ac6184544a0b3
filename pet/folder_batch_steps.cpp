/*
 * Runs the folder work of a save either at once or through a batch. With a null batch, the system
 * is asked directly, or the two PassesOn questions are answered true. With one, answers are kept
 * in its Notes, and FlushFolderOfReplaced queues the pet there, so that FolderFlushBatch::Flush
 * later makes the same SyncFolderStep and Message calls.
 */
#include "pet/folder_batch_steps.h"

#include <string_view>

#include "pet/system/fault_seam.h"
#include "pet/system/file_metadata.h"

namespace pet {

namespace {

// The answer noted under key in answers, asked and noted the first time.
template <typename Answers, typename Key, typename Ask>
typename Answers::mapped_type AskedOnce(Answers& answers, const Key& key, Ask ask) {
  // Tests whether the key is there, not its value: a noted false or an error code counts as an
  // answer too.
  if (const auto known = answers.find(key); known != answers.end()) return known->second;
  return answers.emplace(key, ask()).first->second;
}

}  // namespace

std::error_code SyncFolderStep(const std::string& folder) {
  return RunSaveStep(SaveStep::SyncFolder, [&] { return system::SyncFolder(folder); });
}

std::optional<PetFileError> ToldAfterReplace::Message(const std::string& path,
                                                      std::error_code flushed) {
  if (flushed) {
    // Added to Parts itself, so a second call with an error would tell of the flush twice.
    Parts.push_back(IoFailure(flushed, path, "flush the pet file's folder to disk",
                              "the rescued pet is in place, but the disk reported an error, so "
                              "the rescue may not survive a crash"));
  }
  if (Parts.empty()) return std::nullopt;
  std::string description = Parts.front().what();
  const std::string named = path + ": ";
  for (std::size_t i = 1; i < Parts.size(); ++i) {
    std::string_view part = Parts[i].what();
    // For path a.pet, "a.pet: x" and "a.pet: y" become "a.pet: x; also, y".
    if (part.starts_with(named)) part.remove_prefix(named.size());
    description.append("; also, ").append(part);
  }
  // The code is the first part's: the flush's shows only when nothing failed before it.
  return PetFileError(Parts.front().code(), description);
}

std::optional<PetFileError> FlushFolderOfReplaced(FolderFlushBatch* batch, const std::string& path,
                                                  const std::string& folder,
                                                  ToldAfterReplace told) {
  if (batch) {
    FolderFlushBatch::Notes& noted = batch->Noted();
    // The size before the push is the new folder's index: a third folder gets 2. A known folder
    // keeps its own.
    const auto [found, added] = noted.IndexOf.try_emplace(folder, noted.Folders.size());
    if (added) noted.Folders.push_back({folder, {}});
    noted.Folders[found->second].Pets.push_back({path, std::move(told)});
    return std::nullopt;
  }
  return told.Message(path, SyncFolderStep(folder));
}

std::error_code FolderAllowsReplacing(FolderFlushBatch* batch, const std::string& folder,
                                      const system::FileStatus& file) {
  const auto ask = [&] { return system::CheckFolderAllowsReplacing(folder, file); };
  if (!batch) return ask();
  auto& answers = batch->Noted().Replacing[folder];
  // A folder that allowed it may have been made read-only since (a disk
  // remounted half way through the batch): asked again, so that the pet is
  // refused before its stats.
  if (const auto known = answers.find(file.Rights.Owner);
      known != answers.end() && !known->second && system::CheckStillWritable(folder)) {
    // Drops the answers for every owner in this folder, so AskedOnce below asks again. A noted
    // refusal skips this and is returned as it is.
    answers.clear();
  }
  return AskedOnce(answers, file.Rights.Owner, ask);
}

void ForgetFolderAnswers(FolderFlushBatch* batch, const std::string& folder) {
  if (batch) batch->Noted().Replacing.erase(folder);
}

std::uint32_t EffectiveUser(FolderFlushBatch* batch) {
  if (!batch) return system::EffectiveUser();
  std::optional<std::uint32_t>& user = batch->Noted().User;
  // Tested as an optional, since user 0 is a valid answer.
  if (!user) user = system::EffectiveUser();
  return *user;
}

bool FolderPassesOnAccessList(FolderFlushBatch* batch, const std::string& folder) {
  return !batch || AskedOnce(batch->Noted().PassesOnAccessList, folder,
                             [&] { return system::FolderPassesOnAccessList(folder); });
}

bool FolderPassesOnFlags(FolderFlushBatch* batch, const std::string& folder) {
  return !batch || AskedOnce(batch->Noted().PassesOnFlags, folder,
                             [&] { return system::FolderPassesOnFlags(folder); });
}

}  // namespace pet

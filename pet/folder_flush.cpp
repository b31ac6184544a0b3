#include "pet/folder_flush.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "pet/file_path.h"
#include "pet/loaded_file.h"
#include "pet/system/fault_seam.h"
#include "pet/system/file_calls.h"
#include "pet/system/file_metadata.h"

namespace pet {

struct FolderFlushBatch::Notes {
  // A folder to flush, with the pets renamed in it.
  struct PendingFolder {
    std::string Folder;
    std::vector<std::string> Pets;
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

namespace {

PetFileError FlushFailure(const std::error_code& error, const std::string& path) {
  return IoFailure(error, path, "flush the pet file's folder to disk",
                   "the rescued pet is in place, but the disk reported an error, so the "
                   "rescue may not survive a crash");
}

std::error_code SyncFolderStep(const std::string& folder) {
  return RunSaveStep(SaveStep::SyncFolder, [&] { return system::SyncFolder(folder); });
}

// The answer noted under key in answers, asked and noted the first time.
template <typename Answers, typename Key, typename Ask>
typename Answers::mapped_type AskedOnce(Answers& answers, const Key& key, Ask ask) {
  if (const auto known = answers.find(key); known != answers.end()) return known->second;
  return answers.emplace(key, ask()).first->second;
}

}  // namespace

FolderFlushBatch::FolderFlushBatch() : notes_(std::make_unique<Notes>()) {}

FolderFlushBatch::~FolderFlushBatch() {
  for (const Notes::PendingFolder& pending : notes_->Folders) system::SyncFolder(pending.Folder);
  // A later save of the last load, with the batch gone, flushes at once.
  LoadedPet& last = LastLoadedPet();
  if (last.Batch == this) last.Batch = nullptr;
}

std::vector<FolderFlushBatch::Failure> FolderFlushBatch::Flush() {
  std::vector<Notes::PendingFolder> folders = std::move(notes_->Folders);
  notes_->Folders.clear();
  notes_->IndexOf.clear();
  std::vector<Failure> failures;
  for (const Notes::PendingFolder& pending : folders) {
    const std::error_code error = SyncFolderStep(pending.Folder);
    if (!error) continue;
    for (const std::string& path : pending.Pets)
      failures.push_back({path, FlushFailure(error, path)});
  }
  return failures;
}

void FlushFolderOfReplaced(FolderFlushBatch* batch, const std::string& path,
                           const std::string& target) {
  std::string folder = FolderOf(target);
  if (batch) {
    FolderFlushBatch::Notes& noted = batch->Noted();
    const auto [found, added] = noted.IndexOf.try_emplace(folder, noted.Folders.size());
    if (added) noted.Folders.push_back({std::move(folder), {}});
    noted.Folders[found->second].Pets.push_back(path);
    return;
  }
  if (const std::error_code error = SyncFolderStep(folder)) throw FlushFailure(error, path);
}

std::error_code FolderAllowsReplacing(FolderFlushBatch* batch, const std::string& folder,
                                      const system::FileStatus& file) {
  const auto ask = [&] { return system::CheckFolderAllowsReplacing(folder, file); };
  if (!batch) return ask();
  return AskedOnce(batch->Noted().Replacing, std::make_pair(folder, file.Rights.Owner), ask);
}

std::error_code RightsCanBeKept(FolderFlushBatch* batch, const std::string& folder,
                                const std::string& target, const system::FileStatus& file) {
  const auto ask = [&] { return system::CheckRightsCanBeKept(target, file); };
  if (!batch) return ask();
  return AskedOnce(batch->Noted().RightsKept,
                   std::make_tuple(folder, file.Rights.Owner, file.Rights.Group, file.Rights.Mode),
                   ask);
}

std::uint32_t EffectiveUser(FolderFlushBatch* batch) {
  if (!batch) return system::EffectiveUser();
  std::optional<std::uint32_t>& user = batch->Noted().User;
  if (!user) user = system::EffectiveUser();
  return *user;
}

bool FolderPassesOnAccessList(FolderFlushBatch* batch, const std::string& folder) {
  if (!batch) return true;
  return AskedOnce(batch->Noted().PassesOnAccessList, folder,
                   [&] { return system::FolderPassesOnAccessList(folder); });
}

bool FolderPassesOnFlags(FolderFlushBatch* batch, const std::string& folder) {
  if (!batch) return true;
  return AskedOnce(batch->Noted().PassesOnFlags, folder,
                   [&] { return system::FolderPassesOnFlags(folder); });
}

}  // namespace pet

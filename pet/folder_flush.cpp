#include "pet/folder_flush.h"

#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "pet/file_path.h"
#include "pet/folder_batch_steps.h"
#include "pet/system/fault_seam.h"
#include "pet/system/file_calls.h"
#include "pet/system/file_metadata.h"

namespace pet {

namespace {

// The folders a living batch is to flush, each with the pets renamed in it.
struct PendingFolder {
  std::string Folder;
  std::vector<std::string> Pets;
};

struct Batch {
  bool Open = false;
  std::vector<PendingFolder> Folders;
  std::unordered_map<std::string, std::size_t> IndexOf;
  // The answers of CheckFolderAllowsReplacing, by folder and file owner.
  std::map<std::pair<std::string, std::uint32_t>, std::error_code> Replacing;
  // The answers of FolderPassesOnFlags, by folder.
  std::unordered_map<std::string, bool> PassesOnFlags;
  // The answers of CheckRightsCanBeKept, by folder, owner, group and mode.
  std::map<std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>, std::error_code>
      RightsKept;
};
Batch Current;

PetFileError FlushFailure(const std::error_code& error, const std::string& path) {
  return IoFailure(error, path, "flush the pet file's folder to disk",
                   "the rescued pet is in place, but the disk reported an error, so the "
                   "rescue may not survive a crash");
}

std::error_code SyncFolderStep(const std::string& folder) {
  return RunSaveStep(SaveStep::SyncFolder, [&] { return system::SyncFolder(folder); });
}

}  // namespace

FolderFlushBatch::FolderFlushBatch() { Current = {true, {}, {}, {}, {}, {}}; }

FolderFlushBatch::~FolderFlushBatch() {
  for (const PendingFolder& pending : Current.Folders) system::SyncFolder(pending.Folder);
  Current = {};
}

std::vector<FolderFlushBatch::Failure> FolderFlushBatch::Flush() {
  std::vector<PendingFolder> folders = std::move(Current.Folders);
  Current.Folders.clear();
  Current.IndexOf.clear();
  std::vector<Failure> failures;
  for (const PendingFolder& pending : folders) {
    const std::error_code error = SyncFolderStep(pending.Folder);
    if (!error) continue;
    for (const std::string& path : pending.Pets)
      failures.push_back({path, FlushFailure(error, path)});
  }
  return failures;
}

void FlushFolderOfReplaced(const std::string& path, const std::string& target) {
  std::string folder = FolderOf(target);
  if (Current.Open) {
    const auto [found, added] = Current.IndexOf.try_emplace(folder, Current.Folders.size());
    if (added) Current.Folders.push_back({std::move(folder), {}});
    Current.Folders[found->second].Pets.push_back(path);
    return;
  }
  if (const std::error_code error = SyncFolderStep(folder)) throw FlushFailure(error, path);
}

std::error_code FolderAllowsReplacing(const std::string& folder, const system::FileStatus& file) {
  if (!Current.Open) return system::CheckFolderAllowsReplacing(folder, file);
  const auto key = std::make_pair(folder, file.Rights.Owner);
  if (const auto known = Current.Replacing.find(key); known != Current.Replacing.end()) {
    return known->second;
  }
  const std::error_code answer = system::CheckFolderAllowsReplacing(folder, file);
  Current.Replacing.emplace(key, answer);
  return answer;
}

std::error_code RightsCanBeKept(const std::string& folder, const std::string& target,
                                const system::FileStatus& file) {
  if (!Current.Open) return system::CheckRightsCanBeKept(target, file);
  const auto key = std::make_tuple(folder, file.Rights.Owner, file.Rights.Group, file.Rights.Mode);
  if (const auto known = Current.RightsKept.find(key); known != Current.RightsKept.end()) {
    return known->second;
  }
  const std::error_code answer = system::CheckRightsCanBeKept(target, file);
  Current.RightsKept.emplace(key, answer);
  return answer;
}

bool FolderPassesOnFlags(const std::string& folder) {
  if (!Current.Open) return true;
  const auto [known, added] = Current.PassesOnFlags.try_emplace(folder, false);
  if (added) known->second = system::FolderPassesOnFlags(folder);
  return known->second;
}

}  // namespace pet

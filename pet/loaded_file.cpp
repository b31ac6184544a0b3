#include "pet/loaded_file.h"

#include <algorithm>
#include <cstring>

#include "pet/fault_seam.h"
#include "pet/file_handle.h"
#include "pet/file_path.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"

namespace pet {

namespace {

struct LoadedFile {
  bool Known = false;
  std::string Key;
  std::string Target;  // empty when the load did not resolve a link
  system::FileStatus Status;
};

LoadedFile LastLoad;
// The bytes the last load read (or the last save wrote), PetImage as it was
// then; the rescue changes PetImage afterwards.
Image LoadedBytes;

constexpr char CheckAction[] = "check whether the pet file changed since it was opened";

// What the bytes of the open file match.
struct Match {
  bool AsLoaded = true;
  bool AsImage = true;
};

// The bytes of the file as the change check reads them: in one read where
// the system gives it all, not block by block, as a pet is at most 2 MB.
Image Reread;

Match CompareContent(system::NativeFile file, const std::string& path, std::int64_t size) {
  std::int32_t position = 0;
  while (position < size) {
    std::int32_t done = 0;
    if (const std::error_code error = system::Read(
            file, Reread.Data + position, static_cast<std::int32_t>(size) - position, done)) {
      throw IoFailure(error, path, CheckAction);
    }
    // Cut short since it was examined: no longer the bytes of either.
    if (done == 0) return {false, false};
    position += done;
  }
  const auto count = static_cast<std::size_t>(size);
  return {std::memcmp(Reread.Data, LoadedBytes.Data, count) == 0,
          std::memcmp(Reread.Data, PetImage.Data, count) == 0};
}

// Whether the file at target, whose status is now, holds the bytes loaded
// and those of PetImage. The size tells most changes without a read.
Match ContentAt(const std::string& path, const std::string& target, const system::FileStatus& now) {
  if (now.Size != LoadedBytes.Size && now.Size != PetImage.Size) return {false, false};
  system::NativeFile file = system::NoFile;
  system::FileStatus opened;
  if (const std::error_code error = system::OpenFile(target, Access::ReadOnly, file, opened)) {
    if (error == std::errc::no_such_file_or_directory) return {false, false};
    throw IoFailure(error, path, CheckAction);
  }
  Match match{false, false};
  try {
    if (opened.Identity == now.Identity && opened.Size == now.Size) {
      match = CompareContent(file, path, now.Size);
      match.AsLoaded = match.AsLoaded && now.Size == LoadedBytes.Size;
      match.AsImage = match.AsImage && now.Size == PetImage.Size;
    }
  } catch (...) {
    system::Close(file);
    throw;
  }
  system::Close(file);
  return match;
}

}  // namespace

void RememberLoadedFile(const std::string& path, const std::string& target,
                        const system::FileStatus& status) {
  LastLoad = {true, ComparablePath(path), target, status};
  LoadedBytes.Size = PetImage.Size;
  std::memcpy(LoadedBytes.Data, PetImage.Data, static_cast<std::size_t>(PetImage.Size));
}

void ForgetLoadedFile() { LastLoad.Known = false; }

SaveTarget TargetOfSave(const std::string& path) {
  SaveTarget save;
  if (LastLoad.Known && LastLoad.Key == ComparablePath(path)) {
    save.Loaded = true;
    save.Kept = LastLoad.Status.Kept;
    save.Target = LastLoad.Target;
    // A read-only load learnt only that the path is a link.
    if (save.Target.empty()) {
      save.Target = path;
      if (LastLoad.Status.IsLink) {
        if (const std::error_code error = system::ResolveLink(path, save.Target)) {
          throw IoFailure(error, path, "follow the link to the pet file");
        }
      }
    }
    return save;
  }
  save.Kept = ExamineForWriting(path, save.Target).Kept;
  return save;
}

PetOnDisk CheckUnchangedSinceLoad(const std::string& path, const std::string& target,
                                  system::FileStatus& now) {
  const std::error_code error =
      RunSaveStep(SaveStep::CheckUnchanged, [&] { return system::Examine(target, now); });
  if (!error) {
    if (now.MarkedReadOnly) RefuseMarkedReadOnly(path);
    const Match match = ContentAt(path, target, now);
    // The same file (a game that saves in place keeps it) with the same
    // bytes, whatever its times say.
    if (match.AsLoaded && now.Identity == LastLoad.Status.Identity) return PetOnDisk::AsLoaded;
    if (match.AsImage) return PetOnDisk::AlreadySaved;
  } else if (error != std::errc::no_such_file_or_directory) {
    throw IoFailure(error, path, CheckAction);
  }
  // A file removed since the load counts as changed too: the save must not
  // bring back a pet that someone else deleted.
  throw Refusal(std::errc::device_or_resource_busy, path,
                "the pet file changed on disk since it was opened (is the game still "
                "running?), so it was not overwritten; close the game first, then rescue the "
                "pet again");
}

}  // namespace pet

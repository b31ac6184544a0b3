#include "pet/loaded_file.h"

#include "pet/fault_seam.h"
#include "pet/file_handle.h"
#include "pet/file_path.h"
#include "pet/pet_error.h"

namespace pet {

namespace {

struct LoadedFile {
  bool Known = false;
  std::string Key;
  std::string Target;  // empty when the load did not resolve a link
  system::FileStatus Status;
};

LoadedFile Loaded;

bool SameContent(const system::FileStatus& now, const system::FileStatus& then) {
  return now.Identity == then.Identity && now.Size == then.Size && now.Modified == then.Modified;
}

}  // namespace

void RememberLoadedFile(const std::string& path, const std::string& target,
                        const system::FileStatus& status) {
  Loaded = {true, Tidied(path), target, status};
}

void ForgetLoadedFile() { Loaded.Known = false; }

SaveTarget TargetOfSave(const std::string& path) {
  SaveTarget save;
  if (Loaded.Known && Loaded.Key == Tidied(path)) {
    save.Loaded = true;
    save.Kept = Loaded.Status.Kept;
    save.Target = Loaded.Target;
    // A read-only load learnt only that the path is a link.
    if (save.Target.empty()) {
      save.Target = path;
      if (Loaded.Status.IsLink) {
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

void CheckUnchangedSinceLoad(const std::string& path, const std::string& target) {
  system::FileStatus now;
  const std::error_code error =
      RunStep(SaveStep::CheckUnchanged, [&] { return system::Examine(target, now); });
  if (!error) {
    if (now.MarkedReadOnly) RefuseMarkedReadOnly(path);
    if (SameContent(now, Loaded.Status)) return;
  } else if (error != std::errc::no_such_file_or_directory) {
    throw IoFailure(error, path, "check whether the pet file changed since it was opened");
  }
  // A file removed since the load counts as changed too: the save must not
  // bring back a pet that someone else deleted.
  throw Refusal(std::errc::device_or_resource_busy, path,
                "the pet file changed on disk since it was opened (is the game still "
                "running?), so it was not overwritten; close the game first, then rescue the "
                "pet again");
}

}  // namespace pet

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "pet/fault_seam.h"
#include "pet/interrupt_cleanup.h"
#include "pet/loaded_file.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/temporary_name.h"

namespace pet {

namespace {

namespace fs = std::filesystem;

// A chosen symbolic link stays a link: the file it points to is replaced.
std::string ResolveLinks(const std::string& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path target = fs::canonical(path, error);
  if (error) throw IoFailure(error.value(), path, "follow the link to the pet file");
  return target.string();
}

std::string FolderOf(const std::string& target) {
  const std::string folder = fs::path(target).parent_path().string();
  return folder.empty() ? "." : folder;
}

mode_t DefaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Root may create files in any folder, but a folder its owner cannot write
// to is one the user protected, so the save respects it as others would
// find it. For other users the system itself refuses.
void RefuseProtectedFolder(const std::string& path, const std::string& folder) {
  struct stat status {};
  if (::geteuid() == 0 && ::stat(folder.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) == 0) {
    throw Refusal(std::errc::permission_denied, path,
                  "the pet file's folder does not allow writing, so the pet file cannot be "
                  "replaced; allow writing to the folder and try again");
  }
}

// Temporaries that an earlier save of this pet left behind when it was
// killed. Removing them is best effort: they are never loaded as pets.
void RemoveLeftovers(const std::string& folder, const std::string& target) {
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return;
  const std::string name = fs::path(target).filename().string();
  while (const dirent* entry = ::readdir(entries)) {
    if (IsTemporaryNameOf(entry->d_name, name)) ::unlinkat(::dirfd(entries), entry->d_name, 0);
  }
  ::closedir(entries);
}

// Flushes the folder entry of the rename. The pet file is already replaced
// by then, so a failure here is not reported as a failed save.
void SyncFolder(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  RunStep(SaveStep::SyncFolder, [descriptor] { return ::fsync(descriptor); });
  ::close(descriptor);
}

// Owns the temporary until it has replaced the pet file: removes it on any
// failure, and lets an interrupting signal remove it too.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, const std::string& path) {
    // A signal between the file's creation and its noting would leave it.
    InterruptsHeld held;
    name_ = PetFile.CreateUnique(TemporaryPrefix(target), path);
    NoteTemporaryFile(name_.c_str());
  }
  ~TemporaryFile() {
    if (!name_.empty()) {
      PetFile.Abandon();
      ::unlink(name_.c_str());
      ForgetTemporaryFile();
    }
  }
  const std::string& Name() const { return name_; }
  void Keep() {
    ForgetTemporaryFile();
    name_.clear();
  }

 private:
  std::string name_;
};

}  // namespace

void SavePet(const std::string& path) {
  const std::string target = ResolveLinks(path);
  const std::string folder = FolderOf(target);

  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  if (!exists && errno != ENOENT) throw IoFailure(errno, path, "read the pet file's status");
  if (exists && (original.st_mode & S_IWUSR) == 0) {
    throw Refusal(std::errc::permission_denied, path,
                  "the pet file is marked read-only; allow writing to it and try again");
  }
  RefuseProtectedFolder(path, folder);
  RemoveLeftovers(folder, target);

  TemporaryFile temporary(target, path);
  if (exists) {
    PetFile.CopyModeAndOwner(original);
  } else {
    PetFile.SetMode(DefaultMode());
  }
  for (std::int32_t position = 0; position < PetImage.Size; position += BlockSize) {
    const std::int32_t count = std::min(BlockSize, PetImage.Size - position);
    std::memcpy(Block, PetImage.Data + position, static_cast<std::size_t>(count));
    PetFile.Write(Block, count);
  }
  PetFile.SyncToDisk();
  const struct stat written = PetFile.Status();
  PetFile.Close();

  // The game may have saved the pet while it was open here; its file wins.
  CheckUnchangedSinceLoad(path, target);
  if (RunStep(SaveStep::Rename,
              [&] { return std::rename(temporary.Name().c_str(), target.c_str()); }) != 0) {
    throw IoFailure(errno, path, "replace the pet file");
  }
  temporary.Keep();
  // The file now on disk is the one a further save may replace.
  RememberLoadedFile(path, written);
  SyncFolder(folder);
}

}  // namespace pet

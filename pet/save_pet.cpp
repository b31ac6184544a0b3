#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "pet/pet_error.h"
#include "pet/pet_image.h"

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

// The temporary sits in the pet's own folder, so that the final rename stays
// on one file system. A leading dot and no ".pet" ending keep the game from
// ever loading it as a pet.
std::string TemporaryPrefix(const std::string& target) {
  const fs::path path(target);
  return (path.parent_path() / ("." + path.filename().string() + ".saving-")).string();
}

mode_t DefaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Flushes the folder entry of the rename. The pet file is already replaced
// by then, so a failure here is not reported as a failed save.
void SyncFolder(const std::string& target) {
  const std::string folder = fs::path(target).parent_path().string();
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

class TemporaryFile {
 public:
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
  ~TemporaryFile() {
    if (!name_.empty()) {
      PetFile.Abandon();
      ::unlink(name_.c_str());
    }
  }
  const std::string& Name() const { return name_; }
  void Keep() { name_.clear(); }

 private:
  std::string name_;
};

}  // namespace

void SavePet(const std::string& path) {
  const std::string target = ResolveLinks(path);

  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  if (!exists && errno != ENOENT) throw IoFailure(errno, path, "read the pet file's status");
  if (exists && (original.st_mode & S_IWUSR) == 0) {
    throw Refusal(std::errc::permission_denied, path,
                  "the pet file is marked read-only; allow writing to it and try again");
  }

  TemporaryFile temporary(PetFile.CreateUnique(TemporaryPrefix(target), path));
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
  PetFile.Close();
  if (std::rename(temporary.Name().c_str(), target.c_str()) != 0) {
    throw IoFailure(errno, path, "replace the pet file");
  }
  temporary.Keep();
  SyncFolder(target);
}

}  // namespace pet

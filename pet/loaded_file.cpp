#include "pet/loaded_file.h"

#include <cerrno>
#include <filesystem>

#include "pet/fault_seam.h"
#include "pet/pet_error.h"

namespace pet {

namespace {

struct Identity {
  bool Known = false;
  std::string Path;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
};

Identity Loaded;

// "Whiskers.pet" and "./Whiskers.pet" name the same pet.
std::string Key(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

bool Matches(const struct stat& status) {
  return status.st_dev == Loaded.Device && status.st_ino == Loaded.Inode &&
         status.st_size == Loaded.Size && status.st_mtim.tv_sec == Loaded.Modified.tv_sec &&
         status.st_mtim.tv_nsec == Loaded.Modified.tv_nsec;
}

}  // namespace

void RememberLoadedFile(const std::string& path, const struct stat& status) {
  Loaded = {true, Key(path), status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

void ForgetLoadedFile() { Loaded.Known = false; }

void CheckUnchangedSinceLoad(const std::string& path, const std::string& target) {
  if (!Loaded.Known || Key(path) != Loaded.Path) return;
  struct stat now {};
  if (RunStep(SaveStep::CheckUnchanged, [&] { return ::stat(target.c_str(), &now); }) == 0) {
    if (Matches(now)) return;
  } else if (errno != ENOENT) {
    throw IoFailure(errno, path, "check whether the pet file changed since it was opened");
  }
  // A file removed since the load counts as changed too: the save must not
  // bring back a pet that someone else deleted.
  throw Refusal(std::errc::device_or_resource_busy, path,
                "the pet file changed on disk since it was opened (is the game still "
                "running?), so it was not overwritten; close the game first, then rescue the "
                "pet again");
}

}  // namespace pet

#include "pet/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "pet/fault_seam.h"
#include "pet/pet_error.h"

namespace pet {

namespace {

[[noreturn]] void RefuseFolder(const std::string& path) {
  throw Refusal(std::errc::is_a_directory, path, "is a folder, not a pet file");
}

}  // namespace

FileHandle::~FileHandle() { Abandon(); }

void FileHandle::OpenExisting(const std::string& path, Access access) {
  Abandon();
  displayPath_ = path;
  // O_NONBLOCK so that a pipe or device is refused instead of waited on.
  const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  const int descriptor = ::open(path.c_str(), flags);
  if (descriptor < 0 && errno == EISDIR) RefuseFolder(path);
  struct stat link {};
  if (descriptor < 0 && errno == ENOENT && ::lstat(path.c_str(), &link) == 0 &&
      S_ISLNK(link.st_mode)) {
    throw Refusal(std::errc::no_such_file_or_directory, path,
                  "is a link to a file that does not exist (any more)");
  }
  if (descriptor < 0) throw IoFailure(errno, path, "open the pet file");
  descriptor_ = descriptor;
  const struct stat status = Status();
  // Opened for reading only, a folder gets this far.
  if (S_ISDIR(status.st_mode)) RefuseFolder(path);
  if (!S_ISREG(status.st_mode)) {
    throw Refusal(std::errc::invalid_argument, path,
                  "is not a pet file but a device, pipe or socket");
  }
  // Root may write to any file, but a file its owner cannot write is one the
  // user marked read-only, and the rescue must not go behind their back.
  if (access == Access::ReadWrite && (status.st_mode & S_IWUSR) == 0) {
    throw Refusal(std::errc::permission_denied, path,
                  "the pet file is marked read-only; allow writing to it and try again");
  }
  const int statusFlags = ::fcntl(descriptor_, F_GETFL);
  if (statusFlags < 0 || ::fcntl(descriptor_, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
    throw IoFailure(errno, path, "open the pet file");
  }
}

std::string FileHandle::CreateUnique(const std::string& namePrefix,
                                     const std::string& displayPath) {
  Abandon();
  displayPath_ = displayPath;
  std::vector<char> name(namePrefix.begin(), namePrefix.end());
  for (char c : std::string_view("XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int descriptor =
      RunStep(SaveStep::CreateTemporary, [&name] { return ::mkostemp(name.data(), O_CLOEXEC); });
  if (descriptor < 0) {
    throw IoFailure(errno, displayPath, "create a temporary file in the pet file's folder");
  }
  descriptor_ = descriptor;
  return std::string(name.data());
}

std::int32_t FileHandle::Read(std::uint8_t* buffer, std::int32_t count) {
  std::int32_t total = 0;
  while (total < count) {
    const ssize_t n = ::read(descriptor_, buffer + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoFailure(errno, displayPath_, "read the pet file");
    }
    if (n == 0) break;
    total += static_cast<std::int32_t>(n);
  }
  return total;
}

void FileHandle::Write(const std::uint8_t* buffer, std::int32_t count) {
  ssize_t n;
  do {
    n = RunStep(SaveStep::WriteBlock,
                [&] { return ::write(descriptor_, buffer, static_cast<size_t>(count)); });
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw IoFailure(errno, displayPath_, "write the pet file");
  if (n != count) throw IoFailure(ENOSPC, displayPath_, "write the whole pet file");
}

bool FileHandle::AtEnd() {
  const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) throw IoFailure(errno, displayPath_, "read the pet file");
  return position >= Length();
}

std::int64_t FileHandle::Length() { return Status().st_size; }

struct stat FileHandle::Status() {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    throw IoFailure(errno, displayPath_, "read the pet file's status");
  }
  return status;
}

void FileHandle::CopyModeAndOwner(const struct stat& original) {
  // The owner first: changing it may clear set-id bits that the mode restores.
  if (::geteuid() == 0 && RunStep(SaveStep::CopyOwner, [&] {
                            return ::fchown(descriptor_, original.st_uid, original.st_gid);
                          }) != 0) {
    throw IoFailure(errno, displayPath_, "give the new pet file its owner");
  }
  SetMode(original.st_mode & 07777);
}

void FileHandle::SetMode(mode_t mode) {
  if (RunStep(SaveStep::CopyMode, [&] { return ::fchmod(descriptor_, mode); }) != 0) {
    throw IoFailure(errno, displayPath_, "give the new pet file its permissions");
  }
}

void FileHandle::SyncToDisk() {
  if (RunStep(SaveStep::SyncToDisk, [this] { return ::fsync(descriptor_); }) != 0)
    throw IoFailure(errno, displayPath_, "flush the pet file to disk");
}

void FileHandle::Close() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (descriptor >= 0 &&
      RunStep(SaveStep::Close, [descriptor] { return ::close(descriptor); }) != 0) {
    throw IoFailure(errno, displayPath_, "close the pet file");
  }
}

void FileHandle::Abandon() noexcept {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace pet

// The pet file's system calls on Linux and other POSIX systems.
#include "pet/system/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace pet::system {

const std::string_view FolderSeparators = "/";

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  return FileKind::Other;
}

FileStatus StatusFrom(const struct stat& status) {
  FileStatus result;
  result.Kind = KindOf(status.st_mode);
  result.Identity = {static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
  result.Size = status.st_size;
  result.Modified = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
  // The owner's write bit is what the user clears to protect a file; root
  // could write the file anyway, but is held to it as everyone else is.
  result.MarkedReadOnly = (status.st_mode & S_IWUSR) == 0;
  result.Kept = {static_cast<std::uint32_t>(status.st_mode & 07777), status.st_uid, status.st_gid};
  return result;
}

template <typename Call>
auto Retried(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

int TryLock(int descriptor) {
  return Retried([descriptor] { return ::flock(descriptor, LOCK_EX | LOCK_NB); });
}

// A file at the temporary's name: removes it when no running save holds it.
// Returns an error when it is held or cannot be checked; success when the
// name may now be tried again.
std::error_code RemoveAbandoned(const std::string& path) {
  const int descriptor =
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    // Gone meanwhile: its save finished or gave up.
    return errno == ENOENT ? std::error_code() : LastError();
  }
  std::error_code result;
  struct stat held {};
  struct stat named {};
  if (TryLock(descriptor) != 0) {
    result = errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy)
                                  : LastError();
  } else if (::fstat(descriptor, &held) != 0) {
    result = LastError();
  } else if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
             named.st_ino == held.st_ino && S_ISREG(held.st_mode)) {
    // Still the file locked here, so no save can be writing it: remove it
    // while the lock keeps others away.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) result = LastError();
  }
  ::close(descriptor);
  return result;
}

}  // namespace

std::error_code Examine(const std::string& path, FileStatus& status) {
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) return LastError();
  const bool isLink = S_ISLNK(found.st_mode);
  if (isLink && ::stat(path.c_str(), &found) != 0) {
    if (errno != ENOENT) return LastError();
    status = {};
    status.Kind = FileKind::DanglingLink;
    status.IsLink = true;
    return {};
  }
  status = StatusFrom(found);
  status.IsLink = isLink;
  return {};
}

std::error_code OpenFile(const std::string& path, Access access, NativeFile& file,
                         FileStatus& opened) {
  // O_NONBLOCK: should a pipe or device have taken the file's place since
  // it was examined, the open neither waits on it nor takes a terminal.
  // Regular files ignore it, so it stays set.
  const int flags =
      (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int descriptor = Retried([&] { return ::open(path.c_str(), flags); });
  if (descriptor < 0) return LastError();
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    const std::error_code error = LastError();
    ::close(descriptor);
    return error;
  }
  file = descriptor;
  opened = StatusFrom(status);
  return {};
}

bool FolderAllowsWriting(const std::string& folder) {
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  if (::geteuid() != 0) return true;
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

std::error_code ResolveLink(const std::string& path, std::string& target) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return LastError();
  target = resolved.get();
  return {};
}

std::error_code Read(NativeFile file, std::uint8_t* buffer, std::int32_t count,
                     std::int32_t& done) {
  const ssize_t n = Retried(
      [&] { return ::read(static_cast<int>(file), buffer, static_cast<std::size_t>(count)); });
  if (n < 0) return LastError();
  done = static_cast<std::int32_t>(n);
  return {};
}

std::error_code Write(NativeFile file, const std::uint8_t* buffer, std::int32_t count,
                      std::int32_t& done) {
  const ssize_t n = Retried(
      [&] { return ::write(static_cast<int>(file), buffer, static_cast<std::size_t>(count)); });
  if (n < 0) return LastError();
  done = static_cast<std::int32_t>(n);
  return {};
}

std::error_code StatusOf(NativeFile file, FileStatus& status) {
  struct stat found {};
  if (::fstat(static_cast<int>(file), &found) != 0) return LastError();
  status = StatusFrom(found);
  return {};
}

std::error_code FlushToDisk(NativeFile file) {
  if (::fsync(static_cast<int>(file)) != 0) return LastError();
  return {};
}

std::error_code Close(NativeFile file) {
  // Not retried on EINTR: Linux has closed the descriptor by then.
  if (file != NoFile && ::close(static_cast<int>(file)) != 0) return LastError();
  return {};
}

std::error_code CreateTemporary(const std::string& path, NativeFile& file) {
  // Each round either creates the file or clears an abandoned one out of the
  // way; another run racing for the same name can cost a round or two.
  for (int round = 0; round < 4; ++round) {
    const int descriptor = Retried([&] {
      return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (descriptor < 0) {
      if (errno != EEXIST) return LastError();
      if (const std::error_code error = RemoveAbandoned(path)) return error;
      continue;
    }
    // Between the creation and the lock another run may find the file, take
    // it for abandoned and remove it: then the file held here has no name.
    struct stat status {};
    if (TryLock(descriptor) != 0) {
      const std::error_code error = errno == EWOULDBLOCK
                                        ? std::make_error_code(std::errc::device_or_resource_busy)
                                        : LastError();
      ::close(descriptor);
      return error;
    }
    if (::fstat(descriptor, &status) != 0) {
      const std::error_code error = LastError();
      ::close(descriptor);
      return error;
    }
    if (status.st_nlink > 0) {
      file = descriptor;
      return {};
    }
    ::close(descriptor);
  }
  return std::make_error_code(std::errc::device_or_resource_busy);
}

void RemoveTemporary(NativeFile file, const std::string& path) noexcept {
  ::unlink(path.c_str());
  if (file != NoFile) ::close(static_cast<int>(file));
}

std::error_code ReplaceWithTemporary(NativeFile, const std::string& temporaryPath,
                                     const std::string& target) {
  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) return LastError();
  return {};
}

std::error_code SyncFolder(const std::string& folder) {
  const int descriptor =
      Retried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (descriptor < 0) return LastError();
  std::error_code result;
  if (::fsync(descriptor) != 0) result = LastError();
  ::close(descriptor);
  return result;
}

}  // namespace pet::system

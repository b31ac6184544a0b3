// The pet file's system calls on Linux (leases, renameat2, the flags of
// linux/fs.h); its error texts and interrupt clean-up, plain POSIX, are in
// pet/system/posix/.
#include "pet/system/file_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pet/system/linux/pet_watch.h"

namespace pet::system {

const std::string_view FolderSeparators = "/";

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

FileStatus StatusFrom(const struct stat& status) {
  FileStatus result;
  result.Kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                : S_ISDIR(status.st_mode) ? FileKind::Folder
                                          : FileKind::Other;
  result.Identity = {static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
  result.Size = status.st_size;
  // Root too is held to the owner's write bit.
  result.MarkedReadOnly = (status.st_mode & S_IWUSR) == 0;
  result.Links = static_cast<std::uint32_t>(status.st_nlink);
  result.Rights.Mode = static_cast<std::uint32_t>(status.st_mode & 07777);
  result.Rights.Owner = status.st_uid;
  result.Rights.Group = status.st_gid;
  return result;
}

// Calls call again for as long as a signal cuts it short.
template <typename Call>
auto RetriedOnInterrupt(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

std::error_code OpenReadOnly(const std::string& path, int extraFlags, NativeFile& file,
                             FileStatus& opened) {
  // A pipe or device is opened without waiting on it (regular files ignore
  // O_NONBLOCK).
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags;
  const int descriptor = RetriedOnInterrupt([&] { return ::open(path.c_str(), flags); });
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

// A read's or write's result: the bytes it moved in done, or its error.
std::error_code Counted(ssize_t n, std::int32_t& done) {
  if (n < 0) return LastError();
  done = static_cast<std::int32_t>(n);
  return {};
}

int TryLock(int descriptor) {
  return RetriedOnInterrupt([descriptor] { return ::flock(descriptor, LOCK_EX | LOCK_NB); });
}

bool IsOnReadOnlyFileSystem(const std::string& path) {
  struct statvfs fileSystem {};
  return ::statvfs(path.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0;
}

extern "C" void IgnoreLeaseBreak(int) {}

// The end of a lease comes as SIGIO, whose default action ends the process:
// it gets a handler that does nothing, once (the guard asks the kernel). A
// program with a SIGIO handler of its own keeps it and takes no leases.
bool LeaseBreakIsHarmless() {
  static const bool harmless = [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) != 0) return false;
    if (current.sa_handler == SIG_IGN) return true;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return false;
    struct sigaction quiet {};
    quiet.sa_handler = IgnoreLeaseBreak;
    ::sigemptyset(&quiet.sa_mask);
    // The system call it cuts short goes on.
    quiet.sa_flags = SA_RESTART;
    return ::sigaction(SIGIO, &quiet, nullptr) == 0;
  }();
  return harmless;
}

// Whether a sticky folder keeps this user from removing or renaming over a
// file of owner's there (only its owner, the folder's and root may).
bool StickyFolderKeepsOut(const struct stat& folder, std::uint32_t owner) {
  const uid_t user = ::geteuid();
  return user != 0 && (folder.st_mode & S_ISVTX) != 0 && user != folder.st_uid && user != owner;
}

// Another user's file at a temporary's name, never removed (a rescue of
// theirs may be running): one the folder would let this user remove, or
// one it keeps this user from.
AtTemporaryName OthersFileIn(const std::string& folder, std::uint32_t owner) {
  struct stat holder {};
  const bool keptOut = ::stat(folder.c_str(), &holder) != 0 || StickyFolderKeepsOut(holder, owner);
  return keptOut ? AtTemporaryName::OthersFileKeptOut : AtTemporaryName::OthersFile;
}

// The folder that holds the file at path.
std::string FolderHolding(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first look at a temporary's name, never following a link: found is
// Nothing (named all zero) or NotAFile, else named is the regular file
// there and owner its owner.
std::error_code FirstLook(const std::string& path, struct stat& named, AtTemporaryName& found,
                          std::uint32_t& owner) {
  found = AtTemporaryName::Nothing;
  if (::lstat(path.c_str(), &named) != 0) {
    named = {};
    return errno == ENOENT ? std::error_code() : LastError();
  }
  if (S_ISREG(named.st_mode)) {
    owner = named.st_uid;
  } else {
    found = AtTemporaryName::NotAFile;
  }
  return {};
}

// The access time that marks a save's unfinished copy, which no write
// changes and the save never reads: noon UTC on 15 June 2037, ahead of the
// clock so that relatime reads leave it, within 32-bit times. FAT keeps a
// local access date alone and exFAT two-second steps, so a time within two
// days counts; fusefat keeps none, and its copies stay unmarked.
constexpr time_t UnfinishedMark = 2128680000;
constexpr time_t MarkSlack = time_t{2} * 24 * 60 * 60;

bool CarriesMark(const struct stat& status) {
  const time_t accessed = status.st_atim.tv_sec;
  return accessed >= UnfinishedMark - MarkSlack && accessed <= UnfinishedMark + MarkSlack;
}

// A save's unfinished copy: marked, or empty (killed before the mark, its
// removal loses nothing).
bool IsUnfinishedCopy(const struct stat& status) {
  return status.st_size == 0 || CarriesMark(status);
}

// Whether renameat2 failed for its flag: file systems without the exchange
// and RENAME_NOREPLACE (FAT, exFAT and NTFS through FUSE, NFS, ...) say
// EINVAL.
bool HasNoRenameFlags(int error) {
  // ENOTSUP is EOPNOTSUPP on Linux.
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Whether link() failed because the file system has no hard links.
bool HasNoLinks(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

int RenameWith(const std::string& from, const std::string& to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Reads all of the file at path into bytes.
std::error_code ReadWhole(const std::string& path, std::vector<char>& bytes, mode_t& mode) {
  const int source =
      RetriedOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
  if (source < 0) return LastError();
  std::error_code error;
  struct stat status {};
  if (::fstat(source, &status) != 0) {
    error = LastError();
  } else {
    mode = status.st_mode & 0777;
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
      if (done == bytes.size()) bytes.resize(bytes.size() * 2);
      const ssize_t n = RetriedOnInterrupt(
          [&] { return ::read(source, bytes.data() + done, bytes.size() - done); });
      if (n < 0) error = LastError();
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(source);
  return error;
}

// Writes all of bytes to file, then flushes it.
std::error_code WriteWhole(int file, const std::vector<char>& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n =
        RetriedOnInterrupt([&] { return ::write(file, bytes.data() + done, bytes.size() - done); });
    if (n < 0) return LastError();
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(file) != 0) return LastError();
  return {};
}

// from's bytes in a new file at to, never opened over one: where nothing
// can be renamed or linked without replacing (FAT, exFAT). Read first, so
// that the name holds an empty file for a moment only: a driver that
// writes by name (fusefat) would write into a file renamed over it. A
// rename by someone else over the copy meanwhile wins: file_exists.
std::error_code CopyToNewFile(const std::string& from, const std::string& to) {
  std::vector<char> bytes;
  mode_t mode = 0;
  if (const std::error_code error = ReadWhole(from, bytes, mode)) return error;
  const int copy = RetriedOnInterrupt([&] {
    return ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  });
  if (copy < 0) return LastError();
  std::error_code error = WriteWhole(copy, bytes);
  struct stat made {};
  struct stat named {};
  const bool stillThere =
      ::fstat(copy, &made) == 0 && ::lstat(to.c_str(), &named) == 0 && SameFile(made, named);
  if (error && stillThere) {
    ::unlink(to.c_str());
  } else if (!error && !stillThere) {
    error = std::make_error_code(std::errc::file_exists);
  }
  ::close(copy);
  return error;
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

std::error_code OpenFile(const std::string& path, Access, NativeFile& file, FileStatus& opened) {
  // Read-only for a rescue too: the save writes a new file and renames it.
  return OpenReadOnly(path, 0, file, opened);
}

std::error_code OpenPlainFile(const std::string& path, NativeFile& file, FileStatus& opened) {
  return OpenReadOnly(path, O_NOFOLLOW, file, opened);
}

std::error_code CheckFolderAllowsReplacing(const std::string& folder, const FileStatus& file) {
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    if (errno == EROFS || IsOnReadOnlyFileSystem(folder)) {
      return std::make_error_code(std::errc::read_only_file_system);
    }
    return denied;
  }
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return denied;
  if (::geteuid() == 0) {
    if ((status.st_mode & S_IWUSR) == 0) return denied;
  } else if (StickyFolderKeepsOut(status, file.Rights.Owner)) {
    return std::make_error_code(std::errc::operation_not_permitted);
  }
  return {};
}

std::error_code CheckStillWritable(const std::string& folder) {
  return IsOnReadOnlyFileSystem(folder) ? std::make_error_code(std::errc::read_only_file_system)
                                        : std::error_code();
}

std::error_code CheckFileAllowsWriting(const std::string& path, NativeFile opened,
                                       FileStatus& status, std::uint32_t user) {
  // A file reached through a link is opened for its flags alone.
  const int descriptor = opened != NoFile
                             ? static_cast<int>(opened)
                             : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int flags = 0;
  if (descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
    status.Rights.Flags = static_cast<std::uint32_t>(flags);
  }
  if (opened == NoFile && descriptor >= 0) ::close(descriptor);
  const std::uint32_t marks = status.Rights.Flags.value_or(0);
  // Neither may be renamed over or removed, by root either.
  if ((marks & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
    status.Rights.ForbiddingMark = (marks & FS_IMMUTABLE_FL) != 0 ? 'i' : 'a';
    return std::make_error_code(std::errc::operation_not_permitted);
  }
  // The owner's access list entry is the owner's mode bits, whose write bit
  // the caller checked: the owner, and root, may write it.
  if (user == 0 || user == status.Rights.Owner) return {};
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return LastError();
  return {};
}

std::uint32_t EffectiveUser() { return ::geteuid(); }

std::error_code ResolveLink(const std::string& path, std::string& target) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return LastError();
  target = resolved.get();
  return {};
}

std::error_code Read(NativeFile file, std::uint8_t* buffer, std::int32_t count,
                     std::int32_t& done) {
  const ssize_t n = RetriedOnInterrupt(
      [&] { return ::read(static_cast<int>(file), buffer, static_cast<std::size_t>(count)); });
  return Counted(n, done);
}

std::error_code ReadAt(NativeFile file, std::int64_t offset, std::uint8_t* buffer,
                       std::int32_t count, std::int32_t& done) {
  const ssize_t n = RetriedOnInterrupt([&] {
    return ::pread(static_cast<int>(file), buffer, static_cast<std::size_t>(count),
                   static_cast<off_t>(offset));
  });
  return Counted(n, done);
}

const bool KeepsLoadedFileOpen = true;

std::error_code GuardAgainstWriters(NativeFile file) {
  const int descriptor = static_cast<int>(file);
  // A file just opened: a watch left on its number was of another file.
  EndWatch(descriptor);
  // Fails with EAGAIN while the file is open for writing anywhere; with
  // EACCES for a user who does not own the file; with EINVAL where the file
  // system has no leases.
  if (LeaseBreakIsHarmless()) {
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) return {};
    if (errno == EAGAIN) return LastError();
  }
  // No lease: the writes themselves are watched.
  return WatchForWriters(descriptor);
}

bool GuardHolds(NativeFile file) {
  const int descriptor = static_cast<int>(file);
  if (IsWatched(descriptor)) return !WrittenSinceWatched(descriptor);
  // While an opener waits for the lease to end, it shows as F_UNLCK: the
  // type it is being broken to.
  return ::fcntl(descriptor, F_GETLEASE) == F_RDLCK;
}

bool GuardSeesEarlierWriters(NativeFile file) { return !IsWatched(static_cast<int>(file)); }

const bool ReplacesFilesHeldOpen = true;

std::error_code Write(NativeFile file, const std::uint8_t* buffer, std::int32_t count,
                      std::int32_t& done) {
  const ssize_t n = RetriedOnInterrupt(
      [&] { return ::write(static_cast<int>(file), buffer, static_cast<std::size_t>(count)); });
  return Counted(n, done);
}

std::error_code FlushToDisk(NativeFile file) {
  if (::fsync(static_cast<int>(file)) != 0) return LastError();
  return {};
}

std::error_code Close(NativeFile file) {
  EndWatch(static_cast<int>(file));
  // Not retried on EINTR: Linux has closed the descriptor by then.
  if (file != NoFile && ::close(static_cast<int>(file)) != 0) return LastError();
  return {};
}

std::error_code CreateTemporary(const std::string& path, std::uint32_t startMode, NativeFile& file,
                                FileStatus& created) {
  const int descriptor = RetriedOnInterrupt([&] {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(startMode & 0777));
  });
  if (descriptor < 0) return LastError();
  // Between the creation and the lock another run may find the file, take
  // it for abandoned and remove it: then the file held here has no name.
  struct stat status {};
  std::error_code error;
  if (TryLock(descriptor) != 0) {
    error = errno == EWOULDBLOCK ? std::make_error_code(std::errc::file_exists) : LastError();
  } else if (::fstat(descriptor, &status) != 0) {
    error = LastError();
  } else if (status.st_nlink == 0) {
    error = std::make_error_code(std::errc::file_exists);
  }
  if (error) {
    ::close(descriptor);
    return error;
  }
  // Where the file system takes no times, the copy stays unmarked: a kill
  // then leaves it to be named, not removed.
  const struct timespec marked[2] = {{UnfinishedMark, 0}, {0, UTIME_OMIT}};
  ::futimens(descriptor, marked);
  file = descriptor;
  created = StatusFrom(status);
  return {};
}

std::error_code ClearAbandoned(const std::string& path, AtTemporaryName& found,
                               std::uint32_t& owner, bool savesOwn) {
  struct stat named {};
  if (const std::error_code error = FirstLook(path, named, found, owner);
      error || !S_ISREG(named.st_mode)) {
    return error;
  }
  const auto othersFile = [&](uid_t fileOwner) {
    if (savesOwn || fileOwner == ::geteuid()) return false;
    owner = fileOwner;
    found = OthersFileIn(FolderHolding(path), owner);
    return true;
  };
  // Never opened, locked or removed, whatever the folder would allow.
  if (othersFile(named.st_uid)) return {};
  // Looked into, never following a link or waiting.
  const int descriptor =
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    // Gone meanwhile: its save finished or gave up.
    found = AtTemporaryName::Nothing;
    return errno == ENOENT ? std::error_code() : LastError();
  }
  std::error_code result;
  struct stat held {};
  found = AtTemporaryName::Nothing;
  if (TryLock(descriptor) != 0) {
    if (errno == EWOULDBLOCK) {
      found = AtTemporaryName::HeldBySave;
    } else {
      result = LastError();
    }
  } else if (::fstat(descriptor, &held) != 0) {
    result = LastError();
  } else if (othersFile(held.st_uid)) {
    // Given to another user meanwhile.
  } else if (!savesOwn && !IsUnfinishedCopy(held)) {
    // Perhaps the game's save, which an exchange brought here: kept.
    found = AtTemporaryName::NoUnfinishedCopy;
  } else if (::lstat(path.c_str(), &named) == 0 && SameFile(named, held)) {
    // Still the file locked here, so no save can be writing it: remove it
    // while the lock keeps others away.
    if (::unlink(path.c_str()) == 0) {
      found = AtTemporaryName::Removed;
    } else if (errno != ENOENT) {
      result = LastError();
    }
  }
  ::close(descriptor);
  return result;
}

std::error_code LookAtTemporaryName(const std::string& path, const std::string& folder,
                                    AtTemporaryName& found, std::uint32_t& owner) {
  struct stat named {};
  if (const std::error_code error = FirstLook(path, named, found, owner);
      error || !S_ISREG(named.st_mode)) {
    return error;
  }
  // ClearAbandoned's answer for another user's file, which it never opens.
  if (owner != ::geteuid()) {
    found = OthersFileIn(folder, owner);
  } else {
    found = IsUnfinishedCopy(named) ? AtTemporaryName::Leftover : AtTemporaryName::NoUnfinishedCopy;
  }
  return {};
}

std::error_code RemoveTemporary(NativeFile file, const std::string& path) noexcept {
  const std::error_code result = RemoveFile(path);
  if (file != NoFile) ::close(static_cast<int>(file));
  return result;
}

std::error_code UnmarkTemporary(NativeFile temporary) {
  const int descriptor = static_cast<int>(temporary);
  if (::futimens(descriptor, nullptr) == 0) return {};
  const std::error_code error = LastError();
  // A file system that took no mark takes no time either.
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && !CarriesMark(status)) return {};
  return error;
}

std::error_code ExchangeWithTemporary(const std::string& temporaryPath, const std::string& target) {
  if (RenameWith(temporaryPath, target, RENAME_EXCHANGE) == 0) return {};
  if (HasNoRenameFlags(errno)) return std::make_error_code(std::errc::not_supported);
  return LastError();
}

std::error_code ReplaceWithTemporary(NativeFile, const std::string& temporaryPath,
                                     const std::string& target) {
  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) return LastError();
  return {};
}

std::error_code MoveToFreeName(const std::string& from, const std::string& to) {
  if (RenameWith(from, to, RENAME_NOREPLACE) == 0) return {};
  if (!HasNoRenameFlags(errno)) return LastError();
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0) return std::make_error_code(std::errc::file_exists);
  if (errno != ENOENT) return LastError();
  if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
  return {};
}

std::error_code MoveWithoutReplacing(const std::string& from, const std::string& to,
                                     bool& fromStays) {
  fromStays = false;
  if (RenameWith(from, to, RENAME_NOREPLACE) == 0) return {};
  if (!HasNoRenameFlags(errno)) return LastError();
  fromStays = true;
  if (::link(from.c_str(), to.c_str()) == 0) return {};
  if (!HasNoLinks(errno)) return LastError();
  return CopyToNewFile(from, to);
}

std::error_code RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return LastError();
  return {};
}

std::error_code SyncFolder(const std::string& folder) {
  const int descriptor = RetriedOnInterrupt(
      [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (descriptor < 0) return LastError();
  std::error_code result;
  if (::fsync(descriptor) != 0) result = LastError();
  ::close(descriptor);
  return result;
}

}  // namespace pet::system

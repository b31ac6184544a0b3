// The pet file's system calls on Linux (leases, renameat2, the flags of
// linux/fs.h); its error texts and interrupt clean-up, plain POSIX, are in
// pet/system/posix/.
#include "pet/system/file_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pet::system {

const std::string_view FolderSeparators = "/";

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// The error of a call that returned result, negative on failure.
std::error_code Checked(long result) { return result < 0 ? LastError() : std::error_code(); }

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

int TryLock(int descriptor) {
  return RetriedOnInterrupt([descriptor] { return ::flock(descriptor, LOCK_EX | LOCK_NB); });
}

// Opens path, takes its lock without waiting where lock says and looks at
// it: the descriptor, or -1 and errno (EWOULDBLOCK: the lock is taken).
int OpenAndLook(const std::string& path, int flags, struct stat& status, bool lock = false,
                mode_t mode = 0) {
  const int descriptor = RetriedOnInterrupt([&] { return ::open(path.c_str(), flags, mode); });
  if (descriptor < 0 ||
      ((!lock || TryLock(descriptor) == 0) && ::fstat(descriptor, &status) == 0)) {
    return descriptor;
  }
  const int error = errno;
  ::close(descriptor);
  errno = error;
  return -1;
}

// A pipe or device is opened without waiting on it (regular files ignore
// O_NONBLOCK).
constexpr int ReadOnly = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::error_code OpenReadOnly(const std::string& path, int extraFlags, NativeFile& file,
                             FileStatus& opened) {
  struct stat status {};
  const int descriptor = OpenAndLook(path, ReadOnly | extraFlags, status);
  if (descriptor < 0) return LastError();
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

// The guard where there is no lease, one at a time.
struct Watch {
  int descriptor = -1;  // the file watched
  int events = -1;      // the inotify instance
  bool written = false;
};
Watch Watched;

// What the rescue never does to the file it loaded (it only reads it, and
// moves it by renaming): any of these is another program writing it. A
// truncation shows as a modification; a save by rename over the pet
// changes which file its name holds, which the save's own checks see.
constexpr std::uint32_t WriterEvents = IN_MODIFY | IN_CLOSE_WRITE;

bool IsWatched(int descriptor) { return descriptor >= 0 && Watched.descriptor == descriptor; }

void EndWatch(int descriptor) noexcept {
  if (!IsWatched(descriptor)) return;
  ::close(Watched.events);
  Watched = {};
}

// Whether a sticky folder keeps this user from removing or renaming over a
// file of owner's there (only its owner, the folder's and root may).
bool StickyFolderKeepsOut(const struct stat& folder, std::uint32_t owner) {
  const uid_t user = ::geteuid();
  return user != 0 && (folder.st_mode & S_ISVTX) != 0 && user != folder.st_uid && user != owner;
}

std::string FolderHolding(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// renameat2 with flag; std::errc::not_supported where the file system has
// no such flag (FAT, exFAT and NTFS through FUSE, NFS, ... say EINVAL).
std::error_code RenameWith(const std::string& from, const std::string& to, unsigned flag) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flag) == 0) return {};
  // ENOTSUP is EOPNOTSUPP on Linux.
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    return std::make_error_code(std::errc::not_supported);
  }
  return LastError();
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Read first, so that the name holds an empty file for a moment only: a
// driver that writes by name (fusefat) would write into a file renamed over
// it. A rename by someone else over the copy meanwhile wins: file_exists.
std::error_code CopyToNewFile(const std::string& from, const std::string& to) {
  struct stat status {};
  const int source = OpenAndLook(from, ReadOnly | O_NOFOLLOW, status);
  if (source < 0) return LastError();
  // Its size and whatever it grew by since, to the end.
  const std::size_t size = static_cast<std::size_t>(status.st_size) + 1;
  std::vector<char> bytes;
  ssize_t n = 0;
  do {
    const std::size_t done = bytes.size();
    bytes.resize(done + size);
    n = RetriedOnInterrupt([&] { return ::read(source, &bytes[done], size); });
    bytes.resize(done + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  } while (n > 0);
  std::error_code error = Checked(n);
  ::close(source);
  if (error) return error;
  struct stat made {};
  const int copy = OpenAndLook(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made,
                               false, status.st_mode & 0777);
  if (copy < 0) return LastError();
  for (std::size_t done = 0; !error && done < bytes.size();) {
    n = RetriedOnInterrupt([&] { return ::write(copy, &bytes[done], bytes.size() - done); });
    error = Checked(n);
    if (!error) done += static_cast<std::size_t>(n);
  }
  if (!error) error = Checked(::fsync(copy));
  struct stat named {};
  const bool stillThere = ::lstat(to.c_str(), &named) == 0 && SameFile(made, named);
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
  const bool dangling = isLink && ::stat(path.c_str(), &found) != 0;
  if (dangling && errno != ENOENT) return LastError();
  status = dangling ? FileStatus{} : StatusFrom(found);
  if (dangling) status.Kind = FileKind::DanglingLink;
  status.IsLink = isLink;
  return {};
}

std::error_code OpenFile(const std::string& path, Access, NativeFile& file, FileStatus& opened) {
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
  return Checked(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS));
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

std::error_code GuardAgainstWriters(NativeFile file) {
  const int descriptor = static_cast<int>(file);
  // A file just opened: a watch left on its number was of another file.
  EndWatch(descriptor);
  if (LeaseBreakIsHarmless()) {
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) return {};
    if (errno == EAGAIN) return LastError();
  }
  // No lease: the writes are watched through the open file, whatever its
  // name holds by now.
  EndWatch(Watched.descriptor);
  const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (events < 0) return LastError();
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  if (::inotify_add_watch(events, self.c_str(), WriterEvents) < 0) {
    const std::error_code error = LastError();
    ::close(events);
    return error;
  }
  Watched = {descriptor, events, false};
  return {};
}

bool GuardHolds(NativeFile file) {
  const int descriptor = static_cast<int>(file);
  // While an opener waits for the lease to end, it shows as F_UNLCK: the
  // type it is being broken to.
  if (!IsWatched(descriptor)) return ::fcntl(descriptor, F_GETLEASE) == F_RDLCK;
  alignas(inotify_event) char queued[4096];
  for (;;) {
    const ssize_t n =
        RetriedOnInterrupt([&] { return ::read(Watched.events, queued, sizeof queued); });
    if (n <= 0) return !Watched.written;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(queued + at);
      // A queue that overflowed may have lost a write.
      if ((event->mask & (WriterEvents | IN_Q_OVERFLOW)) != 0) Watched.written = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool GuardSeesEarlierWriters(NativeFile file) { return !IsWatched(static_cast<int>(file)); }

const bool ReplacesFilesHeldOpen = true;

std::error_code Write(NativeFile file, const std::uint8_t* buffer, std::int32_t count,
                      std::int32_t& done) {
  const ssize_t n = RetriedOnInterrupt(
      [&] { return ::write(static_cast<int>(file), buffer, static_cast<std::size_t>(count)); });
  return Counted(n, done);
}

std::error_code FlushToDisk(NativeFile file) { return Checked(::fsync(static_cast<int>(file))); }

std::error_code Close(NativeFile file) {
  EndWatch(static_cast<int>(file));
  // Not retried on EINTR: Linux has closed the descriptor by then.
  return file == NoFile ? std::error_code() : Checked(::close(static_cast<int>(file)));
}

std::error_code CreateTemporary(const std::string& path, std::uint32_t startMode, NativeFile& file,
                                FileStatus& created) {
  struct stat status {};
  const int descriptor = OpenAndLook(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     status, true, static_cast<mode_t>(startMode & 0777));
  if (descriptor < 0 && errno != EWOULDBLOCK) return LastError();
  // Between the creation and the lock another run may find the file, take
  // it for abandoned and remove it: then the file held here has no name.
  if (descriptor < 0 || status.st_nlink == 0) {
    if (descriptor >= 0) ::close(descriptor);
    return std::make_error_code(std::errc::file_exists);
  }
  // Unchecked: a file system that takes no times leaves the copy unmarked.
  const struct timespec marked[2] = {{UnfinishedMark, 0}, {0, UTIME_OMIT}};
  ::futimens(descriptor, marked);
  file = descriptor;
  created = StatusFrom(status);
  return {};
}

std::error_code ClearAbandoned(const std::string& path, AtTemporaryName& found,
                               std::uint32_t& owner, Clearing how) {
  found = AtTemporaryName::Nothing;
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? std::error_code() : LastError();
  // Another user's file is never opened, locked or removed: a rescue of
  // theirs may be running.
  const auto othersFile = [&](const struct stat& file) {
    if (how == Clearing::SavesOwn || file.st_uid == ::geteuid()) return false;
    owner = file.st_uid;
    struct stat folder {};
    const bool keptOut =
        ::stat(FolderHolding(path).c_str(), &folder) != 0 || StickyFolderKeepsOut(folder, owner);
    found = keptOut ? AtTemporaryName::OthersFileKeptOut : AtTemporaryName::OthersFile;
    return true;
  };
  if (!S_ISREG(named.st_mode)) {
    found = AtTemporaryName::NotAFile;
    return {};
  }
  if (othersFile(named)) return {};
  if (how == Clearing::DryRun) {
    found = IsUnfinishedCopy(named) ? AtTemporaryName::Leftover : AtTemporaryName::NoUnfinishedCopy;
    return {};
  }
  // Looked into, never following a link or waiting.
  struct stat held {};
  const int descriptor = OpenAndLook(path, ReadOnly | O_NOFOLLOW, held, true);
  if (descriptor < 0) {
    const bool locked = errno == EWOULDBLOCK;
    if (locked) found = AtTemporaryName::HeldBySave;
    // Or gone meanwhile: its save finished or gave up.
    return locked || errno == ENOENT ? std::error_code() : LastError();
  }
  std::error_code result;
  if (othersFile(held)) {
    // Given to another user meanwhile.
  } else if (how != Clearing::SavesOwn && !IsUnfinishedCopy(held)) {
    // Perhaps the game's save, which an exchange brought here: kept.
    found = AtTemporaryName::NoUnfinishedCopy;
  } else if (::lstat(path.c_str(), &named) == 0 && SameFile(named, held)) {
    // Still the file locked here, so no save can be writing it: remove it
    // while the lock keeps others away.
    result = RemoveFile(path);
  }
  ::close(descriptor);
  return result;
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
  return RenameWith(temporaryPath, target, RENAME_EXCHANGE);
}

std::error_code ReplaceWithTemporary(NativeFile, const std::string& temporaryPath,
                                     const std::string& target) {
  return Checked(::rename(temporaryPath.c_str(), target.c_str()));
}

std::error_code MoveToFreeName(const std::string& from, const std::string& to) {
  const std::error_code error = RenameWith(from, to, RENAME_NOREPLACE);
  if (error != std::errc::not_supported) return error;
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0) return std::make_error_code(std::errc::file_exists);
  if (errno != ENOENT) return LastError();
  return Checked(::rename(from.c_str(), to.c_str()));
}

std::error_code MoveWithoutReplacing(const std::string& from, const std::string& to,
                                     bool& fromStays) {
  const std::error_code error = RenameWith(from, to, RENAME_NOREPLACE);
  fromStays = error == std::errc::not_supported;
  if (!fromStays) return error;
  if (::link(from.c_str(), to.c_str()) == 0) return {};
  // EPERM and the others: a file system without hard links.
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return LastError();
  return CopyToNewFile(from, to);
}

std::error_code RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) != 0 && errno != ENOENT ? LastError() : std::error_code();
}

std::error_code SyncFolder(const std::string& folder) {
  const int descriptor = RetriedOnInterrupt(
      [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (descriptor < 0) return LastError();
  const std::error_code result = Checked(::fsync(descriptor));
  ::close(descriptor);
  return result;
}

}  // namespace pet::system

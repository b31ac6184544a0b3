#pragma once

// The file calls under the pet file core, which holds all policy and every
// message; pet/system/linux/ (with posix/) or windows/ implements them.
// Paths are UTF-8. A call that can fail returns a std::error_code, empty on
// success (errno values in std::generic_category() on POSIX, GetLastError()
// values in std::system_category() on Windows); the core tests only the
// std::errc conditions named below. Nothing here throws or prints.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pet::system {

// The characters that end a folder's name: "/" on POSIX, "\\" and "/" on Windows.
extern const std::string_view FolderSeparators;

// An open file: a descriptor on POSIX, a HANDLE (cast) on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile NoFile = -1;

// Device and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileKind {
  Regular,
  Folder,
  DanglingLink,  // a symbolic link whose target does not exist
  Other,         // a device, pipe, socket or anything else that is no file
  DeviceName,    // a name Windows keeps for a device in every folder (CON.pet, NUL)
};

// The pet file's mode bits, owner and group as its load saw them (0 on
// Windows, whose replace keeps its attributes).
struct Permissions {
  std::uint32_t Mode = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  std::optional<std::uint32_t> Flags;  // POSIX: chattr's, where there are any
  char ForbiddingMark = 0;             // POSIX: 'i' or 'a' where one forbids replacing
};

struct FileStatus {
  FileKind Kind = FileKind::Other;
  bool IsLink = false;  // the path itself is a link (Examine only)
  FileIdentity Identity;
  std::int64_t Size = 0;
  // The owner's write bit cleared (POSIX), the read-only attribute (Windows).
  bool MarkedReadOnly = false;
  std::uint32_t Links = 1;  // its names (hard links)
  Permissions Rights;
};

enum class Access { ReadOnly, ReadWrite };

// The status of the file at path, links followed, without opening it;
// nothing at path: std::errc::no_such_file_or_directory.
std::error_code Examine(const std::string& path, FileStatus& status);

// Opens the existing regular file at path, never creating it, waiting on it or
// making it a controlling terminal; opened: its status. Linux opens
// read-only for either access; Windows's ReadWrite keeps writers out until
// it is closed (IsFileInUse when one has it open).
std::error_code OpenFile(const std::string& path, Access access, NativeFile& file,
                         FileStatus& opened);

// The load's one look: OpenFile read-only unless path is a link; any
// failure sends the caller to Examine and OpenFile.
std::error_code OpenPlainFile(const std::string& path, NativeFile& file, FileStatus& opened);

// Whether the program may create files in folder and put one in place of
// file there: empty, or std::errc::read_only_file_system,
// std::errc::operation_not_permitted (a sticky folder and someone else's
// file) or std::errc::permission_denied (also for a folder that cannot be
// checked). POSIX holds root to the folder owner's write bit.
std::error_code CheckFolderAllowsReplacing(const std::string& folder, const FileStatus& file);

// One cheap look: std::errc::read_only_file_system once the file system
// holding folder is read-only, else empty (always on Windows).
std::error_code CheckStillWritable(const std::string& folder);

// Whether the program may write to the file at path itself, so that a
// rescue never takes over a pet its user could not have changed: empty, or
// std::errc::permission_denied; std::errc::operation_not_permitted for a
// file marked immutable or append-only (POSIX, fills status.Rights.Flags
// and ForbiddingMark); a sharing violation on Windows. opened: the load's
// open file, or NoFile. A file of user (EffectiveUser()) or root is judged
// by its flags and mode bits alone.
std::error_code CheckFileAllowsWriting(const std::string& path, NativeFile opened,
                                       FileStatus& status, std::uint32_t user);

// The user the program acts as (POSIX: its effective user id); 0 on Windows.
std::uint32_t EffectiveUser();

// The absolute path of the file the link path finally points to.
std::error_code ResolveLink(const std::string& path, std::string& target);

// One read of up to count bytes (done: 0 at the end), retried when interrupted.
std::error_code Read(NativeFile file, std::uint8_t* buffer, std::int32_t count, std::int32_t& done);

// The same from offset, the position left as it was.
std::error_code ReadAt(NativeFile file, std::int64_t offset, std::uint8_t* buffer,
                       std::int32_t count, std::int32_t& done);

// Guards the file a rescue's load keeps open against writers until the
// save. Linux: a read lease, whose break holds back a program's open for
// writing until file is closed; where there is none (it needs the file's
// owner and a file system that has them), an inotify watch on its writes,
// which misses a program that had it open before and writes only later.
// Windows: the open itself. Empty when a guard holds;
// std::errc::resource_unavailable_try_again when a program has the file
// open for writing now (a lease tells); else no guard.
std::error_code GuardAgainstWriters(NativeFile file);

// False once a program opened file for writing (a lease) or wrote it (a
// watch) since the guard.
bool GuardHolds(NativeFile file);

// Whether the guard refuses a program that had the file open for writing
// before: true for a lease (and on Windows), false for a watch.
bool GuardSeesEarlierWriters(NativeFile file);

// Whether the rename may replace the file the load holds open (not on
// Windows, where the load's file is closed just before).
extern const bool ReplacesFilesHeldOpen;

// One write of up to count bytes (done: what the system took), retried
// when interrupted.
std::error_code Write(NativeFile file, const std::uint8_t* buffer, std::int32_t count,
                      std::int32_t& done);

// fsync, FlushFileBuffers.
std::error_code FlushToDisk(NativeFile file);

// Close(NoFile) does nothing.
std::error_code Close(NativeFile file);

// Creates the save's temporary at path in one attempt, never over a file
// or through a link, startMode before the umask, held while open (a lock
// on POSIX, no sharing on Windows) so that another run tells a save under
// way from a killed save's leftover. POSIX also marks it as a save's
// unfinished copy (its access time), so that a later run tells it from
// the game's save an exchange put there. std::errc::file_exists when
// something is at path (or another run took it away before it was held).
std::error_code CreateTemporary(const std::string& path, std::uint32_t startMode, NativeFile& file,
                                FileStatus& created);

// What is at the temporary's name of a pet.
enum class AtTemporaryName {
  Nothing,            // nothing is there (any more, or it was removed)
  HeldBySave,         // a running save holds it
  NotAFile,           // a folder, pipe, link or other thing that is not a file
  OthersFile,         // another user's file, never removed (POSIX)
  OthersFileKeptOut,  // the same, in a sticky folder that keeps this user
                      // from removing it anyway (POSIX)
  Leftover,           // (DryRun only) a file a clearing would remove, or
                      // find held by a running save
  NoUnfinishedCopy,   // this user's file, held by no save, neither marked
                      // as a save's unfinished copy nor empty (perhaps the
                      // game's save an exchange put there): never removed
};

// Which regular file at the temporary's name, held by no running save,
// ClearAbandoned removes.
enum class Clearing {
  Abandoned,  // this user's, and a save's unfinished copy (marked by
              // CreateTemporary, or empty: a kill before the mark)
  SavesOwn,   // any: the save's own, perhaps the pet owner's already, unmarked
  DryRun,     // none: Abandoned's answer, opening, locking and removing nothing
};

// Looks at path once and removes what how says. owner: the file's, for
// OthersFile and OthersFileKeptOut.
std::error_code ClearAbandoned(const std::string& path, AtTemporaryName& found,
                               std::uint32_t& owner, Clearing how = Clearing::Abandoned);

// Removes the temporary at path while still held, then closes it, so that
// no other run takes it over in between. A name already gone is no failure.
std::error_code RemoveTemporary(NativeFile file, const std::string& path) noexcept;

// Takes CreateTemporary's mark off the held temporary just before it
// replaces the pet file, so that an exchange never brings a marked file to
// the temporary's name. Empty where there is no mark (Windows).
std::error_code UnmarkTemporary(NativeFile temporary);

// Exchanges the temporary (flushed, still held) with the file at target in
// one step a crash leaves undone or done; the same call exchanges them
// back. std::errc::no_such_file_or_directory when nothing is at target;
// std::errc::not_supported or another error where files cannot be
// exchanged: the core renames instead.
std::error_code ExchangeWithTemporary(const std::string& temporaryPath, const std::string& target);

// Renames the temporary (flushed, still held, and left open) over the file
// at target, resolved, in one step a crash leaves undone or done (on
// Windows, a sharing violation on it means a save is under way).
std::error_code ReplaceWithTemporary(NativeFile temporary, const std::string& temporaryPath,
                                     const std::string& target);

// Where files cannot be exchanged, the pet file is moved aside (and put
// back, if need be) by MoveToFreeName, then the temporary brought to its
// name by MoveWithoutReplacing.
//
// Renames from to to, never over a file there (std::errc::file_exists;
// without RENAME_NOREPLACE, a rename just after a look that to is free),
// keeping the file's identity for an open waiting on the load's guard.
// std::errc::not_supported on Windows, which renames over the pet instead.
std::error_code MoveToFreeName(const std::string& from, const std::string& to);

// Gives the file at from the name to, never over a file there, even one
// that takes the name meanwhile (a game's save by rename): then
// std::errc::file_exists, and that file stays. Where the file system
// cannot rename so, a link (NTFS) or a copy into a new file at to, flushed
// and checked to be still at to (FAT, exFAT), after which from still
// holds its file (fromStays) for the caller to remove. A copy that fails
// is removed.
std::error_code MoveWithoutReplacing(const std::string& from, const std::string& to,
                                     bool& fromStays);

// Removes the file at path; a name already gone is no failure.
std::error_code RemoveFile(const std::string& path);

// Makes the folder's entries durable (nothing where the system has no such step).
std::error_code SyncFolder(const std::string& folder);

}  // namespace pet::system

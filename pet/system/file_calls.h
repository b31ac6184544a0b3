#pragma once

// The file calls under the pet file core, which holds all policy and every
// message; pet/system/linux/ (with pet/system/posix/) and
// pet/system/windows/ implement them, CMake builds one. Conventions:
// - Paths are UTF-8; Windows converts at its edge.
// - A call that can fail returns a std::error_code, empty on success (errno
//   values in std::generic_category() on POSIX, GetLastError() values in
//   std::system_category() on Windows); the core tests only the std::errc
//   conditions named below.
// - Nothing here throws or prints. The core runs the calls through
//   RunSaveStep (pet/system/fault_seam.h), save for pet/system/file_metadata.h.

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

// The pet file's mode bits, owner and group as its load saw them, for the
// new file of a save (see pet/system/file_metadata.h); 0 on Windows, which
// keeps its attributes through its replace.
struct Permissions {
  std::uint32_t Mode = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  // POSIX: the flags chattr shows, as CheckFileAllowsWriting read them;
  // none where the file system has none.
  std::optional<std::uint32_t> Flags;
  // POSIX: the mark that forbids replacing the file, found by
  // CheckFileAllowsWriting: 'i' immutable, 'a' append-only; else 0.
  char ForbiddingMark = 0;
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

// The status of the file at path, links followed, without opening it: a
// link to nothing is Kind DanglingLink; nothing at path fails with
// std::errc::no_such_file_or_directory.
std::error_code Examine(const std::string& path, FileStatus& status);

// Opens the existing regular file at path, never creating it, waiting on it
// or making it a controlling terminal; opened is the status of what was
// opened, for the core to compare with Examine's. Linux opens read-only for
// either access; Windows's ReadWrite keeps writers out until it is closed
// (a sharing violation, IsFileInUse, when one has it open already).
std::error_code OpenFile(const std::string& path, Access access, NativeFile& file,
                         FileStatus& opened);

// The load's one look: opens path read-only unless it is a link, without
// waiting on it; any failure sends the caller to Examine and OpenFile.
std::error_code OpenPlainFile(const std::string& path, NativeFile& file, FileStatus& opened);

// Whether the program may create files in folder and put one in place of
// the file whose status is given: empty, or std::errc::read_only_file_system,
// std::errc::operation_not_permitted (a sticky folder and someone else's
// file) or std::errc::permission_denied (also for a folder that cannot be
// checked). POSIX holds root to the folder owner's write bit.
std::error_code CheckFolderAllowsReplacing(const std::string& folder, const FileStatus& file);

// One cheap look: std::errc::read_only_file_system once the file system
// holding folder is read-only, else empty (always on Windows).
std::error_code CheckStillWritable(const std::string& folder);

// Whether the program may write to the file at path itself, as the access
// list or mode bits grant it, so that a rescue never takes over a pet its
// user could not have changed. Empty when it may; else
// std::errc::permission_denied, and on POSIX
// std::errc::operation_not_permitted for a file marked immutable or
// append-only (status.Rights.ForbiddingMark says which); on Windows a
// sharing violation (IsFileInUse). opened is the file as the load opened
// it, or NoFile. On POSIX the file's flags go to status.Rights.Flags, and a
// file of user (EffectiveUser()) or root is judged by them and its mode
// bits alone.
std::error_code CheckFileAllowsWriting(const std::string& path, NativeFile opened,
                                       FileStatus& status, std::uint32_t user);

// The user the program acts as (POSIX: its effective user id); 0 on
// Windows, which does not ask.
std::uint32_t EffectiveUser();

// The absolute path of the file the link path finally points to.
std::error_code ResolveLink(const std::string& path, std::string& target);

// One read of up to count bytes (done: 0 at the end), retried when interrupted.
std::error_code Read(NativeFile file, std::uint8_t* buffer, std::int32_t count, std::int32_t& done);

// The same from offset, the position left as it was.
std::error_code ReadAt(NativeFile file, std::int64_t offset, std::uint8_t* buffer,
                       std::int32_t count, std::int32_t& done);

// Whether a rescue's load keeps the pet file open, and guarded, until the
// save, which reads and checks it through it.
extern const bool KeepsLoadedFileOpen;

// Guards the file a rescue's load opened against writers while it stays
// open: on Linux a read lease, which the kernel ends when a program opens
// the file for writing, holding that open back until file is closed; where
// there is no lease (it needs the file's owner and a file system that has
// them), an inotify watch on its writes, which needs only the right to read
// it but misses a program that had it open before and writes only later.
// On Windows the open itself, and this does nothing. Empty when a guard
// holds; std::errc::resource_unavailable_try_again when a program has it
// open for writing now (a lease tells); any other error: no guard.
std::error_code GuardAgainstWriters(NativeFile file);

// False once a program opened file for writing (a lease) or wrote it (a
// watch) since the guard. One call.
bool GuardHolds(NativeFile file);

// Whether the guard would have refused a program that had the file open for
// writing before: true for a lease (and on Windows), false for a watch.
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

// Creates the save's temporary at path in one attempt: a new file (never
// over an existing one or through a link), startMode before the umask
// (ModeToStartWith), held from the moment it can be seen at path for as
// long as it is open (an advisory lock on POSIX, no sharing on Windows), so
// that another run tells a save under way from a killed save's leftover.
// On POSIX it is also marked as a save's unfinished copy (a fixed access
// time no write changes, which every file system stores, FAT's date-only
// one too), so that a later run tells it from anything else that comes to
// the name (the game's save an exchange put there); a file system that
// takes no times leaves it unmarked, which is no failure.
// std::errc::file_exists when something is at path (or another run took
// it away before it was held). created: its status.
std::error_code CreateTemporary(const std::string& path, std::uint32_t startMode, NativeFile& file,
                                FileStatus& created);

// What is at the temporary's name of a pet, for a save or a rescue that
// finds something there.
enum class AtTemporaryName {
  Nothing,            // nothing is there (any more): the name is free
  Removed,            // a temporary abandoned by a killed save; it was removed
  HeldBySave,         // a running save holds it
  NotAFile,           // a folder, pipe, link or other thing that is not a file
  OthersFile,         // another user's file, which a rescue never removes,
                      // though the folder would let this user (POSIX)
  OthersFileKeptOut,  // another user's file, which the folder (sticky)
                      // keeps this user from removing too (POSIX)
  Leftover,           // (LookAtTemporaryName only) a file ClearAbandoned would
                      // remove, or find held by a running save
  NoUnfinishedCopy,   // this user's file, held by no save, that is neither
                      // marked as a save's unfinished copy nor empty: the
                      // game's save or the old pet an exchange put there,
                      // or anything else; never removed (POSIX)
};
// Looks at path once and removes a regular file of this user's there that
// no running save holds and that is a save's unfinished copy (marked by
// CreateTemporary, or empty: a kill before the mark leaves it so); another
// user's file is left, whatever the folder allows, and so is any other
// file (NoUnfinishedCopy), unless savesOwn (a save's own temporary, which
// may be the pet owner's already and unmarked). Fails only when the look or
// the removal fails. owner: the file's, for OthersFile and
// OthersFileKeptOut.
std::error_code ClearAbandoned(const std::string& path, AtTemporaryName& found,
                               std::uint32_t& owner, bool savesOwn = false);

// ClearAbandoned's look and answer for a dry run (NotAFile, another user's
// file and NoUnfinishedCopy included), changing, removing and locking
// nothing: what it would remove or find held is Leftover. folder holds path.
std::error_code LookAtTemporaryName(const std::string& path, const std::string& folder,
                                    AtTemporaryName& found, std::uint32_t& owner);

// Removes the temporary at path while still held, then closes it, so that
// no other run takes it over in between. A name already gone is no failure.
std::error_code RemoveTemporary(NativeFile file, const std::string& path) noexcept;

// Takes CreateTemporary's mark off the held temporary just before it
// replaces the pet file (the current time), so that an exchange never
// brings a marked file to the temporary's name. Empty where there is no
// mark; Windows, whose temporaries are never exchanged, has none.
std::error_code UnmarkTemporary(NativeFile temporary);

// Exchanges the temporary (flushed, still held) with the file at target in
// one step a crash leaves undone or done (renameat2 RENAME_EXCHANGE); the
// same call exchanges them back. std::errc::no_such_file_or_directory
// when nothing is at target; std::errc::not_supported or another error
// where files cannot be exchanged: the core renames instead.
std::error_code ExchangeWithTemporary(const std::string& temporaryPath, const std::string& target);

// Renames the temporary (flushed, still held, and left open) over the file
// at target, resolved, in one step a crash leaves undone or done (on
// Windows, a temporary shared for deletion alone can be renamed while held;
// a sharing violation on it means a save is under way).
std::error_code ReplaceWithTemporary(NativeFile temporary, const std::string& temporaryPath,
                                     const std::string& target);

// Where files cannot be exchanged, the pet file is moved aside first (and
// put back, if need be) by MoveToFreeName, then the temporary brought to
// its name by MoveWithoutReplacing.
//
// Renames from to to, never over a file there (std::errc::file_exists):
// RENAME_NOREPLACE, or where the file system has no such flag a rename just
// after a look that to is free. The file keeps its identity, so that an
// open waiting on the load's guard still reaches it. std::errc::not_supported
// where the save renames over the pet file instead (Windows).
std::error_code MoveToFreeName(const std::string& from, const std::string& to);

// Gives the file at from the name to, never over a file there, even one
// that takes the name meanwhile (a game's save by rename): then
// std::errc::file_exists, and that file stays. RENAME_NOREPLACE where the
// file system has it; else a link (NTFS), or a copy into a new file at to,
// flushed and checked to be still at to (FAT, exFAT), after which from
// still holds its file (fromStays) for the caller to remove. A copy that
// fails is removed.
std::error_code MoveWithoutReplacing(const std::string& from, const std::string& to,
                                     bool& fromStays);

// Removes the old pet an exchange left at the temporary's name; a name
// already gone is no failure.
std::error_code RemoveFile(const std::string& path);

// Makes the folder's entries durable (nothing where the system has no such step).
std::error_code SyncFolder(const std::string& folder);

}  // namespace pet::system

#pragma once

// The file calls of the thin layer under the pet file core. Everything
// above it (the block transfer, the refusals, the change check, the
// temporary's name and policy, and every message) is written once, in pet/,
// and reaches the system only through the functions below. pet/system/linux/
// implements them for Linux (its error texts and interrupts, plain POSIX, in
// pet/system/posix/) and pet/system/windows/ for Windows; CMake builds one
// of the two.
//
// Conventions for every function here:
// - Paths are UTF-8 std::string; a side that needs another encoding (UTF-16
//   on Windows) converts at its edge.
// - A function that can fail returns a std::error_code, empty on success.
//   POSIX returns errno values in std::generic_category(); Windows returns
//   GetLastError() values in std::system_category(). The core never looks
//   at the value except for the few std::errc conditions named below, so a
//   side maps its own codes to those conditions where this file asks for it.
// - Nothing here throws, prints or allocates beyond the strings it returns.
// - Fault tests make a step fail through RunSaveStep (pet/system/fault_seam.h); the
//   core wraps the calls, so a side does not call RunSaveStep itself (save
//   for the steps of pet/system/file_metadata.h, which say why).

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace pet::system {

// The characters that end a folder's name in a path: "/" on POSIX, "\\" and
// "/" on Windows.
extern const std::string_view FolderSeparators;

// An open file: a descriptor on POSIX, a HANDLE (cast) on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile NoFile = -1;

// What makes a file this file and not another with the same name: device and
// inode on POSIX, volume serial number and file index on Windows. Only ever
// compared.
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
// new file of a save (see pet/system/file_metadata.h). Windows keeps its
// attributes through its replace and leaves these 0.
struct Permissions {
  std::uint32_t Mode = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  // POSIX: the flags chattr shows (HasFlags where the file system has
  // them), when CheckFileAllowsWriting read them (FlagsRead) for the save.
  bool FlagsRead = false;
  bool HasFlags = false;
  std::uint32_t Flags = 0;
  // POSIX: the mark (chattr's letter) for which CheckFileAllowsWriting
  // found that nothing may replace the file: 'i' immutable, 'a'
  // append-only; 0 for none.
  char ForbiddingMark = 0;
};

struct FileStatus {
  FileKind Kind = FileKind::Other;
  // The path itself is a symbolic link (set by Examine only); the other
  // fields then describe the file it points to.
  bool IsLink = false;
  FileIdentity Identity;
  std::int64_t Size = 0;
  // The user marked the file read-only: on POSIX its owner may not write it
  // (whoever runs the program, root included); on Windows it has the
  // read-only attribute.
  bool MarkedReadOnly = false;
  // How many names (hard links) the file has.
  std::uint32_t Links = 1;
  Permissions Rights;
};

enum class Access { ReadOnly, ReadWrite };

// The status of the file at path, links followed, without opening it (so
// that nothing is opened before its kind is known). One look-up in the
// common case. A path that names a symbolic link to nothing succeeds with
// Kind DanglingLink; a path that names nothing fails with
// std::errc::no_such_file_or_directory.
std::error_code Examine(const std::string& path, FileStatus& status);

// Opens the existing file at path, which Examine found to be a regular file,
// never creating it, never blocking on it and never making it a
// controlling terminal. Access::ReadOnly shares the file with every other
// program; Access::ReadWrite opens it for a rescue, which only reads it too,
// and on Windows keeps others from writing it until it is closed (a
// sharing violation, see IsFileInUse, when another program has it open for
// writing already). Fills opened with the status of what was actually
// opened (identity, size, modification time, kind), so that the core can
// check it is the file examined.
std::error_code OpenFile(const std::string& path, Access access, NativeFile& file,
                         FileStatus& opened);

// The load's one look in the common case: opens path for reading only when
// it names no symbolic link, never blocking on it (a pipe or device is
// opened, not waited on) and never making it a controlling terminal, and
// fills opened with the status of what was opened; the caller refuses what
// is no regular file. Any failure (a link, a socket, a system without the
// means) sends the caller back to Examine and OpenFile.
std::error_code OpenPlainFile(const std::string& path, NativeFile& file, FileStatus& opened);

// Whether the program may create files in folder and put one in place of
// the file whose status is given. Empty when it may; else
// std::errc::read_only_file_system for a file system mounted read-only,
// std::errc::operation_not_permitted when the folder lets only a file's
// owner replace it (a sticky folder) and the file is someone else's, and
// std::errc::permission_denied otherwise (a folder that cannot be checked
// counts as not writable). On POSIX root may write anywhere, so root is held
// to the folder owner's write permission, as everyone else is.
std::error_code CheckFolderAllowsReplacing(const std::string& folder, const FileStatus& file);

// Whether the file system holding folder still takes writes: empty while
// it does, std::errc::read_only_file_system once it is mounted read-only.
// One cheap look, for an answer of CheckFolderAllowsReplacing noted
// earlier in a batch; Windows answers empty (there the temporary's
// creation is what tells).
std::error_code CheckStillWritable(const std::string& folder);

// Whether the program may write to the file at path itself, as the access
// list or mode bits grant it. A rescue opens the pet for reading only and
// replaces it by a new file, so this keeps it from taking over a pet that
// its user could not have changed. Empty when it may;
// std::errc::permission_denied when it may not, and on POSIX
// std::errc::operation_not_permitted for a file marked immutable or
// append-only (chattr +i, +a), which nobody may replace (the mark is then
// in status.Rights.ForbiddingMark). On Windows, a sharing violation (see
// IsFileInUse) when another program holds the file so that it may not be
// written. opened is the file at path as the load opened it, or NoFile;
// status is its status, whose caller has refused a file MarkedReadOnly.
// On POSIX the file's flags are read through opened into status.Rights for
// the save, and a file of user (or root's) is judged by them and its mode
// bits, with no further question to the system. user is EffectiveUser().
std::error_code CheckFileAllowsWriting(const std::string& path, NativeFile opened,
                                       FileStatus& status, std::uint32_t user);

// The user the program acts as (POSIX: its effective user id), which stays
// the same for a whole run; 0 on Windows, which does not ask.
std::uint32_t EffectiveUser();

// The path of the file that the symbolic link path finally points to, as an
// absolute path.
std::error_code ResolveLink(const std::string& path, std::string& target);

// One system read of up to count bytes at the current position; done is
// the count read, 0 at the end of the file. Retried when interrupted.
std::error_code Read(NativeFile file, std::uint8_t* buffer, std::int32_t count, std::int32_t& done);

// One system read of up to count bytes from offset, the position left as it
// was; done as for Read.
std::error_code ReadAt(NativeFile file, std::int64_t offset, std::uint8_t* buffer,
                       std::int32_t count, std::int32_t& done);

// Whether a rescue's load keeps the pet file open until the save, which
// then reads its attributes and checks it for changes through it, instead
// of opening it twice more, and which is guarded through it (below).
extern const bool KeepsLoadedFileOpen;

// Guards the pet file that a rescue's load opened (file, read-only) against
// other programs writing it, for as long as file stays open. On Linux a
// read lease: the kernel tells whether any program has the file open for
// writing, and ends the lease when one opens it for writing (or cuts it
// short) later, holding that open back until file is closed. Where the
// kernel gives no lease (it needs the file's owner, and a file system that
// has leases), a watch on the file's writes instead (inotify, which needs
// only the right to read it), which sees every write and truncation from
// then on but not a program that already has the file open and writes it
// only later. On Windows the load's open keeps writers out by itself, and
// this does nothing. Empty when a guard holds;
// std::errc::resource_unavailable_try_again when another program has the
// file open for writing now (a lease tells); any other error when there is
// no guard, and the rescue does without.
std::error_code GuardAgainstWriters(NativeFile file);

// Whether the guard that GuardAgainstWriters put on file still holds: false
// once another program has opened the file for writing since (a lease), or
// written it (a watch). One call.
bool GuardHolds(NativeFile file);

// Whether the guard that GuardAgainstWriters put on file would have refused
// a program that had the file open for writing before: true for a lease
// (and on Windows), false for a watch.
bool GuardSeesEarlierWriters(NativeFile file);

// Whether a file held open by the load (and so guarded) can be replaced by
// the save's rename while it stays open. Not on Windows, which renames over
// no file that is open: the load's file is closed just before.
extern const bool ReplacesFilesHeldOpen;

// One system write of count bytes at the current position; done is the
// count the system took, which may be less (a full disk, or an error the
// next write reports). Retried when interrupted.
std::error_code Write(NativeFile file, const std::uint8_t* buffer, std::int32_t count,
                      std::int32_t& done);

// Writes everything the system holds of the file to the disk (fsync,
// FlushFileBuffers).
std::error_code FlushToDisk(NativeFile file);

// Closes the file. Close(NoFile) does nothing.
std::error_code Close(NativeFile file);

// Creates the temporary of a save at path, in one attempt: a new file
// (never opened over an existing one, never through a link) for writing,
// with the mode bits startMode (POSIX, before the umask; see
// ModeToStartWith in pet/system/file_metadata.h), held by this process for as long as it is open
// (an advisory lock on POSIX, no sharing on Windows), so that another run can tell a save under way
// from a temporary left by a save that was killed. The temporary is held from the moment it can be
// seen at path. On POSIX it is also marked as a save's unfinished copy (a fixed access time that
// no write changes, which every file system can store, FAT's date-only one too), so that a later
// run tells it from anything else that comes to the name (the game's save an exchange put there);
// a file system that takes no times leaves it unmarked, which no failure is. Fails with
// std::errc::file_exists when something is already at path (or was taken
// away by another run before it could be held); what to do then is the
// core's decision. created is the new file's status as it was created.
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
// Looks at path once and removes a regular file there of this user's that
// no running save holds and that is a save's unfinished copy (marked by
// CreateTemporary, or empty: a kill before the mark leaves nothing in it);
// another user's file is left, whatever the folder would allow, and so is
// any other file (NoUnfinishedCopy), unless savesOwn (a save removing its
// own temporary, which may have been given to the pet's owner already and
// lost its mark). Fails (with the system's error) only when the look or
// the removal fails. owner is set to the file's owner for OthersFile and
// OthersFileKeptOut.
std::error_code ClearAbandoned(const std::string& path, AtTemporaryName& found,
                               std::uint32_t& owner, bool savesOwn = false);

// What ClearAbandoned would find at path, for a rescue that writes nothing
// (a dry run): the same look and the same answer, NotAFile, another
// user's file and NoUnfinishedCopy included, but nothing is removed, locked or changed, so
// that a running save is never disturbed; a plain file that ClearAbandoned would remove or
// find held by a running save is Leftover. folder holds path.
std::error_code LookAtTemporaryName(const std::string& path, const std::string& folder,
                                    AtTemporaryName& found, std::uint32_t& owner);

// Removes the temporary at path while it is still held, then closes it, so
// that no other run can take it over in between. Returns the removal's
// failure; a name already gone is none.
std::error_code RemoveTemporary(NativeFile file, const std::string& path) noexcept;

// Takes the mark of CreateTemporary off the held temporary, just before it
// replaces the pet file, by giving it the current time: the pet file never
// carries the mark, so a later exchange never brings a marked file to the
// temporary's name. Empty also where the file has no mark to take off;
// Windows, whose temporaries are never exchanged, has none.
std::error_code UnmarkTemporary(NativeFile temporary);

// Exchanges the temporary at temporaryPath (its bytes flushed to disk,
// still open and held) with the file at target, in one step that a crash
// leaves either undone or done (renameat2 with RENAME_EXCHANGE): the
// temporary is then at target, and the file that was there at
// temporaryPath, for the core to check and remove. Called again with the
// same paths, it exchanges them back. Fails with
// std::errc::no_such_file_or_directory when nothing is at target, and with
// std::errc::not_supported or another error where the file system (or
// Windows) cannot exchange files: the core then falls back on
// ReplaceWithTemporary.
std::error_code ExchangeWithTemporary(const std::string& temporaryPath, const std::string& target);

// Puts the temporary at temporaryPath (its bytes flushed to disk, still open
// and held) in place of the file at target, in one step that a crash leaves
// either undone or done: the file at target is replaced, never deleted
// first. A link at target's place is not followed (target is already the
// resolved path). Does not close the temporary: it stays held until the
// core closes it after this returns (on Windows, a temporary opened with
// FILE_SHARE_DELETE alone can be renamed while held and opened by no one
// else; a sharing violation on it means a save is under way).
std::error_code ReplaceWithTemporary(NativeFile temporary, const std::string& temporaryPath,
                                     const std::string& target);

// Where files cannot be exchanged, the replace without ReplaceWithTemporary,
// which never renames over a file: the pet file moved aside first (and put
// back, if need be) by MoveToFreeName, then the temporary brought to its
// name by MoveWithoutReplacing.
//
// Renames the file at from to to, never over a file there
// (std::errc::file_exists): renameat2 with RENAME_NOREPLACE, or, where the
// file system has no such flag, a rename just after a look that to is free,
// which replaces a file that takes the name between the two. The file keeps
// its identity, so that an open of it that waits on the load's guard still
// reaches it. std::errc::not_supported where the save renames over the pet
// file instead (Windows).
std::error_code MoveToFreeName(const std::string& from, const std::string& to);

// Gives the file at from the name to, never over a file there, even one
// that takes the name while this runs (a game's save by rename):
// std::errc::file_exists then, and that file stays. Renamed where the file
// system can (RENAME_NOREPLACE); else linked (NTFS), or copied into a new
// file created at to, flushed to disk and checked to be still at to (FAT,
// exFAT): then from still holds its file too (fromStays), for the caller to
// remove. A copy that fails is removed.
std::error_code MoveWithoutReplacing(const std::string& from, const std::string& to,
                                     bool& fromStays);

// Removes the file at path: the old pet file an exchange left at the
// temporary's name. A name already gone is no failure.
std::error_code RemoveFile(const std::string& path);

// Makes the folder's entries (the replace) durable. Where the platform has
// no such step it does nothing.
std::error_code SyncFolder(const std::string& folder);

}  // namespace pet::system

#pragma once

// What the new file of a save takes over from the pet file besides its
// bytes: owner and group, extended attributes, access list, mode bits and
// file flags. pet/system/linux/file_metadata.cpp and
// pet/system/windows/file_metadata.cpp implement it; the conventions of
// pet/system/file_system.h hold, with one exception: each Copy* step looks
// first at what the new file already has and runs only the call that sets
// it through RunSaveStep (pet/system/fault_seam.h) itself, since that call
// is what a file system may refuse.
//
// The promise: the new file drops nothing the file system can keep, and
// never grants anyone more than the pet file did. A file system that does
// not support a piece (no extended attributes, no access lists, no owners)
// is no failure: that piece is left out, and the mode bits narrow so that
// what is left out cannot widen access. The steps run after the data is
// written (a write clears the set-id bits) and in this order, since a
// change of owner clears set-id bits and file capabilities, and setting an
// access list rewrites the group bits.

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "pet/system/file_system.h"

namespace pet::system {

// What is read of the pet file before the steps.
struct Metadata {
  Permissions Rights;
  // POSIX: the pet file (source) when it has extended attributes besides
  // the file system's own "system." ones, for CopyAttributes to copy them
  // from; else empty.
  std::string AttributesFrom;
  // POSIX: the access list in libacl's external form (acl_copy_ext), empty
  // when the pet has none beyond its mode bits. Windows: the pet's security
  // descriptor, self-relative, empty when it could not be read.
  std::string AccessList;
  // POSIX: the flags chattr shows, when the file system has them, and
  // whether among them are some that CopyFlags keeps.
  bool HasFlags = false;
  std::uint32_t Flags = 0;
  bool CarriesFlags = false;
  // POSIX: what the user who saves may do with the pet file (read 4, write
  // 2, execute 1), when it is someone else's: the new file, theirs, gives
  // them no more.
  std::uint32_t SaverRights = 07;
};

// What the steps could not keep, so that later steps narrow the mode.
struct CopyOutcome {
  bool OwnerKept = true;
  bool GroupKept = true;
  bool AccessListKept = true;
  // POSIX: the new file's owner, group and mode bits, as its creation found
  // them (Known) and as the steps changed them, so that no step need look
  // again; the mode is unknown again once an access list is set.
  bool Known = false;
  bool ModeKnown = false;
  Permissions Now;
  // POSIX: the new file got an access list that gives the pet's previous
  // owner and group their rights, as it could not get their ids; its mode
  // bits are then those of that list (ListMode).
  bool HandedOver = false;
  std::uint32_t ListMode = 0;
  // POSIX: whether the new file may have an access list from its folder's
  // default list; false where the folder is known to pass none on.
  bool MayHaveInheritedList = true;
};

// Whether a new file written by this user can leave everyone the rights
// they had to the pet file at target (a resolved path), whose status is
// given, before anything is written. Where the new file cannot get the
// pet's owner (only root can give a file away) or group (a user can give a
// file only a group of theirs), and the previous owner or group had rights
// that others did not, CopyAccessList gives those back through the new
// file's access list. Empty when that is not needed or the file system has
// access lists; std::errc::operation_not_supported when someone would lose
// their rights and the file system has no access lists. Always empty on
// Windows, where the new file keeps the pet's access list.
std::error_code CheckRightsCanBeKept(const std::string& target, const FileStatus& status);

// The name of the user with id, or "user ID" where no account has it; on
// Windows always the latter.
std::string UserName(std::uint32_t id);

// Reads what the new file is to take over from the pet file at source (a
// resolved path, no link); rights come from the load. loaded is the file the
// load kept open (see KeepsLoadedFileOpen), or NoFile; saver is the user
// who saves (the new file's owner).
std::error_code ReadMetadata(const std::string& source, NativeFile loaded,
                             const Permissions& rights, std::uint32_t saver, Metadata& metadata);

// The mode bits a save's new file is created with (CreateTemporary), which
// grant nobody more than the pet did while the file still has the saver's
// owner and group and no list of its own: for the user's own pet without
// an access list, the pet's owner bits and, for its group and others, what
// the pet's group and others both had (a 644 pet starts as 644, so most
// need no later change of mode); else owner-only, 600. Unused on Windows.
std::uint32_t ModeToStartWith(const Metadata& pet, std::uint32_t saver);

// The owner (root only) and the group (root, or a member of the pet's
// group). "Not supported" is nothing to do; a group that cannot be kept
// narrows the group bits later.
std::error_code CopyOwner(NativeFile file, const Metadata& pet, CopyOutcome& outcome);
// Each attribute the file system refuses is left out.
std::error_code CopyAttributes(NativeFile file, const Metadata& pet);
// The access list; an inherited one the pet does not have is removed. Where
// the new file has not got the pet's owner or group, a list that gives them
// their previous rights (see CheckRightsCanBeKept), which must then be set.
std::error_code CopyAccessList(NativeFile file, const Metadata& pet, CopyOutcome& outcome);
// The mode bits, set-id bits included, narrowed for what was not kept. Where
// the file system cannot set them, what the new file has is accepted only
// when it grants no more than that.
std::error_code CopyMode(NativeFile file, const Metadata& pet, const CopyOutcome& outcome);
// The flags that do not block the rename (no-dump, no-atime, sync,
// compression), where the file system has them.
std::error_code CopyFlags(NativeFile file, const Metadata& pet);

// Whether a new file made in folder may start with flags that CopyFlags
// keeps, passed on by the folder (as ext4 and XFS do); false where the
// folder has none of them, or no flags at all. Always false on Windows.
bool FolderPassesOnFlags(const std::string& folder);

// Whether a new file made in folder may start with an access list, from the
// folder's default list; false where the folder has none, or the file
// system no access lists. Always false on Windows.
bool FolderPassesOnAccessList(const std::string& folder);

}  // namespace pet::system

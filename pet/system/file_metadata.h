#pragma once

// What the new file of a save takes over from the pet file besides its
// bytes (docs/promises.md, "What the new file keeps, and what it does
// not"). The conventions of pet/system/file_calls.h hold, but each Copy*
// step runs only the call that sets what the new file lacks, through
// RunSaveStep itself. The steps run after the data is written (a write
// clears the set-id bits), in the order below: a change of owner clears
// set-id bits and file capabilities, an access list rewrites the group bits.

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "pet/system/file_calls.h"

namespace pet::system {

// What is read of the pet file before the steps.
struct Metadata {
  Permissions Rights;
  // POSIX: the pet file when it has extended attributes besides the file
  // system's own "system." ones; else empty.
  std::string AttributesFrom;
  // POSIX: the access list in libacl's external form (acl_copy_ext), empty
  // when it says no more than the mode bits. Windows: the pet's security
  // descriptor, self-relative, empty when it could not be read.
  std::string AccessList;
  // POSIX: what the saver may do with someone else's pet (read 4, write 2,
  // execute 1, as the list or mode bits grant): the new file, theirs, gives
  // them no more.
  std::uint32_t SaverRights = 07;
};

// What the steps could not keep, so that later steps narrow the mode.
struct CopyOutcome {
  bool OwnerKept = true;
  bool GroupKept = true;
  bool AccessListKept = true;
  // POSIX: the new file's owner, group and mode bits since its creation.
  // A change of owner clears only set-id bits, which a new file does not
  // have yet; setting an access list leaves the mode unknown.
  Permissions Now;
  bool ModeKnown = true;
  // POSIX: the mode bits of the list that gives the pet's previous owner
  // and group their rights as named entries, where the new file got one.
  std::optional<std::uint32_t> ListMode;
  // POSIX: false where the folder is known to pass no default list on.
  bool MayHaveInheritedList = true;
};

// Whether a new file written by user (EffectiveUser()) can leave everyone
// the rights they had to the pet file at target (resolved), whose status
// is given. Where the new file cannot get the pet's owner or group (only
// root gives a file away; a user gives it only a group of theirs) and they
// had rights others did not, CopyAccessList gives those back through an
// access list: std::errc::operation_not_supported when the file system has
// none. Always empty on Windows.
std::error_code CheckRightsCanBeKept(const std::string& target, const FileStatus& status,
                                     std::uint32_t user);

// The name of the user with id, or "user ID" where no account has it.
std::string UserName(std::uint32_t id);

// Reads what the new file takes over from the pet file at source (resolved,
// no link); rights (flags included) come from the load; saver is the user
// who saves and owns the new file.
std::error_code ReadMetadata(const std::string& source, const Permissions& rights,
                             std::uint32_t saver, Metadata& metadata);

// The mode bits CreateTemporary gives the new file, granting nobody more
// than the pet did while it has the saver's owner and group: the user's own
// pet without a list starts with its owner bits and what its group and
// others both had (a 644 pet as 644); else 600. Unused on Windows.
std::uint32_t ModeToStartWith(const Metadata& pet, std::uint32_t saver);

// The owner (root only) and the group (root, or a member of the pet's
// group, so that its owner can still open the file).
std::error_code CopyOwner(NativeFile file, const Metadata& pet, CopyOutcome& outcome);
// Each attribute the file system refuses is left out.
std::error_code CopyAttributes(NativeFile file, const Metadata& pet);
// The access list; an inherited one the pet does not have is removed; where
// the owner or group was not kept, the handover list of CheckRightsCanBeKept.
std::error_code CopyAccessList(NativeFile file, const Metadata& pet, CopyOutcome& outcome);
// The mode bits, set-id bits included, narrowed for what was not kept;
// where the file system cannot set them, what the file has must grant no
// more.
std::error_code CopyMode(NativeFile file, const Metadata& pet, const CopyOutcome& outcome);
// The flags that do not block the rename (no-dump, no-atime, sync,
// compression), where the file system has them; folderPassesOn: whether
// the new file may have some from its folder (FolderPassesOnFlags).
std::error_code CopyFlags(NativeFile file, const Metadata& pet, bool folderPassesOn);

// Whether a new file made in folder may start with flags CopyFlags keeps,
// or with an access list from the folder's default list. Always false on
// Windows.
bool FolderPassesOnFlags(const std::string& folder);
bool FolderPassesOnAccessList(const std::string& folder);

}  // namespace pet::system

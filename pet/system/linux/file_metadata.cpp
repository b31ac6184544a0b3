// What the new pet file keeps of the pet on Linux, through libacl and
// libattr.
#include "pet/system/file_metadata.h"

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <linux/fs.h>
#include <linux/limits.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <memory>
#include <string_view>
#include <type_traits>

#include "pet/system/fault_seam.h"

namespace pet::system {

namespace {

// Never immutable or append-only, which would forbid every later save.
constexpr std::uint32_t CarriedFlags =
    FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_COMPR_FL | FS_NOCOMP_FL;

std::error_code LastError() { return {errno, std::generic_category()}; }

int Descriptor(NativeFile file) { return static_cast<int>(file); }

bool IsUnsupported(const std::error_code& error) {
  return error == std::errc::function_not_supported || error == std::errc::not_supported ||
         error == std::errc::operation_not_supported;
}

// A piece of metadata the file system will not take: left out, no failure.
bool IsRefusal(const std::error_code& error) {
  return IsUnsupported(error) || error == std::errc::operation_not_permitted ||
         error == std::errc::permission_denied || error == std::errc::invalid_argument ||
         error == std::errc::argument_list_too_long || error == std::errc::result_out_of_range ||
         error == std::errc::no_space_on_device || error.value() == EDQUOT ||
         error == std::errc::inappropriate_io_control_operation;
}

template <typename Call>
std::error_code Step(SaveStep step, Call call) {
  return RunSaveStep(step, [&] { return call() < 0 ? LastError() : std::error_code(); });
}

struct FreeList {
  void operator()(void* list) const { ::acl_free(list); }
};
using List = std::unique_ptr<std::remove_pointer_t<acl_t>, FreeList>;

// libacl's permissions are the mode bits: read 4, write 2, execute 1.
static_assert(ACL_READ == 04 && ACL_WRITE == 02 && ACL_EXECUTE == 01);
constexpr acl_perm_t PermissionBits[] = {ACL_READ, ACL_WRITE, ACL_EXECUTE};

std::uint32_t PermissionsOf(acl_entry_t entry) {
  acl_permset_t permissions = nullptr;
  if (::acl_get_permset(entry, &permissions) != 0) return 0;
  std::uint32_t bits = 0;
  for (const acl_perm_t bit : PermissionBits) {
    if (::acl_get_perm(permissions, bit) == 1) bits |= bit;
  }
  return bits;
}

void SetPermissions(acl_entry_t entry, std::uint32_t bits) {
  acl_permset_t permissions = nullptr;
  if (::acl_get_permset(entry, &permissions) != 0) return;
  ::acl_clear_perms(permissions);
  for (const acl_perm_t bit : PermissionBits) {
    if ((bits & bit) != 0) ::acl_add_perm(permissions, bit);
  }
  ::acl_set_permset(entry, permissions);
}

template <typename Visit>
void ForEachEntry(acl_t list, Visit visit) {
  acl_entry_t entry = nullptr;
  for (int got = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry); got == 1;
       got = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    ::acl_get_tag_type(entry, &tag);
    visit(entry, tag);
  }
}

// The pet's access list, or the one its mode bits make; null on failure.
List ListOf(const Metadata& pet) {
  if (pet.AccessList.empty()) return List(::acl_from_mode(pet.Rights.Mode));
  return List(::acl_copy_int(pet.AccessList.data()));
}

struct AccessListClasses {
  std::uint32_t Owner = 0, Group = 0, Mask = 07, Other = 0;
  // What every named user, and every named group, may at least (unmasked).
  std::uint32_t NamedUsers = 07, NamedGroups = 07;
  bool Named = false;
};

AccessListClasses ClassesOf(acl_t list) {
  AccessListClasses classes;
  ForEachEntry(list, [&](acl_entry_t entry, acl_tag_t tag) {
    const std::uint32_t permissions = PermissionsOf(entry);
    if (tag == ACL_USER_OBJ) classes.Owner = permissions;
    if (tag == ACL_GROUP_OBJ) classes.Group = permissions;
    if (tag == ACL_MASK) classes.Mask = permissions;
    if (tag == ACL_OTHER) classes.Other = permissions;
    if (tag == ACL_USER) classes.NamedUsers &= permissions;
    if (tag == ACL_GROUP) classes.NamedGroups &= permissions;
    classes.Named |= tag == ACL_USER || tag == ACL_GROUP;
  });
  return classes;
}

// Gives the entry of tag (ACL_USER, ACL_GROUP) for id permissions too,
// adding it where there is none; false on failure.
bool Grant(List& list, acl_tag_t tag, id_t id, std::uint32_t permissions) {
  acl_entry_t found = nullptr;
  ForEachEntry(list.get(), [&](acl_entry_t entry, acl_tag_t entryTag) {
    const std::unique_ptr<void, FreeList> qualifier(entryTag == tag ? ::acl_get_qualifier(entry)
                                                                    : nullptr);
    if (qualifier && *static_cast<const id_t*>(qualifier.get()) == id) found = entry;
  });
  if (found == nullptr) {
    acl_t grown = list.release();
    const int created = ::acl_create_entry(&grown, &found);
    list.reset(grown);
    if (created != 0 || ::acl_set_tag_type(found, tag) != 0 ||
        ::acl_set_qualifier(found, &id) != 0) {
      return false;
    }
  }
  SetPermissions(found, PermissionsOf(found) | permissions);
  return true;
}

// Turns the pet's list (of classes pets) into that of the saver's new
// file: the saver as owner with their rights, the saver's group with no
// more than others had, and the previous owner or group, as named entries,
// with theirs.
std::error_code MakeHandover(List& list, const Metadata& pet, const CopyOutcome& outcome,
                             const AccessListClasses& pets, bool owner, bool group) {
  // Each group class entry as the old mask let it, which the new mask keeps.
  const std::uint32_t groupRights = pets.Group & pets.Mask;
  ForEachEntry(list.get(), [&](acl_entry_t entry, acl_tag_t tag) {
    if (tag == ACL_USER || tag == ACL_GROUP) {
      SetPermissions(entry, PermissionsOf(entry) & pets.Mask);
    }
    if (tag == ACL_USER_OBJ && !outcome.OwnerKept) SetPermissions(entry, pet.SaverRights);
    if (tag == ACL_GROUP_OBJ) {
      SetPermissions(entry,
                     outcome.GroupKept ? groupRights : groupRights & pets.Other & pets.NamedGroups);
    }
  });
  if ((owner && !Grant(list, ACL_USER, pet.Rights.Owner, pets.Owner)) ||
      (group && !Grant(list, ACL_GROUP, pet.Rights.Group, groupRights))) {
    return LastError();
  }
  acl_t masked = list.release();
  const int calculated = ::acl_calc_mask(&masked);
  list.reset(masked);
  return calculated == 0 ? std::error_code() : LastError();
}

std::uint32_t NarrowedMode(const Metadata& pet, const CopyOutcome& outcome) {
  std::uint32_t mode = pet.Rights.Mode & 07777;
  if (!outcome.OwnerKept) mode &= ~static_cast<std::uint32_t>(S_ISUID);
  if (!outcome.GroupKept) mode &= ~static_cast<std::uint32_t>(S_ISGID);
  if (outcome.ListMode) return (mode & 07000) | *outcome.ListMode;
  // The saver owns the new file now, with what they could do before.
  if (!outcome.OwnerKept)
    mode = (mode & ~static_cast<std::uint32_t>(S_IRWXU)) | pet.SaverRights << 6;
  std::uint32_t group = (mode >> 3) & 07;  // the mask, when the pet has a list
  std::uint32_t other = mode & 07;
  const bool hasList = !pet.AccessList.empty();
  if (hasList && !outcome.AccessListKept) {
    // Without the list its mask (the group bits) would go to the owning
    // group, and named entries fall back on the group or others' bits.
    if (const List list = ListOf(pet)) {
      const AccessListClasses classes = ClassesOf(list.get());
      other &= group & classes.NamedUsers & classes.NamedGroups;
      group &= classes.Group & classes.NamedUsers;
    } else {
      group = other = 0;
    }
  }
  if (!outcome.GroupKept && !(hasList && outcome.AccessListKept)) group &= other;
  return (mode & ~static_cast<std::uint32_t>(S_IRWXG | S_IRWXO)) | group << 3 | other;
}

// A list inherited from the folder's default list, replaced by the bare one
// of the mode bits, which the kernel keeps as mode bits alone.
std::error_code RemoveInheritedAccessList(int descriptor, const CopyOutcome& outcome) {
  if (!outcome.MayHaveInheritedList) return {};
  const List now(::acl_get_fd(descriptor));
  mode_t mode = 0;
  if (!now || ::acl_equiv_mode(now.get(), &mode) != 1) return {};
  const List bare(::acl_from_mode(mode));
  if (!bare) return LastError();
  return Step(SaveStep::CopyAccessList, [&] { return ::acl_set_fd(descriptor, bare.get()); });
}

// What libattr's copy (as cp --preserve=all's) met. Before it tells a
// failure (NoteFailure) it quotes the file (NoteQuoted), then the attribute
// if any: one the pet would not give, or the new file's file system
// refused, is left out; any other failure fails the save.
struct AttributeCopy : error_context {
  int SourceFile = -1, TargetFile = -1;
  const char* Source = "the pet file";
  const char* Target = "the new pet file";
  const char* File = nullptr;  // the one quoted last
  bool Attribute = false;      // quoted after it
  std::error_code Failure;
};

const char* NoteQuoted(error_context* context, const char* name) {
  auto* copy = static_cast<AttributeCopy*>(context);
  copy->Attribute = name != copy->Source && name != copy->Target;
  if (!copy->Attribute) copy->File = name;
  return name;
}

void NoteFailure(error_context* context, const char* /*format*/, ...) {
  auto* copy = static_cast<AttributeCopy*>(context);
  const std::error_code error = LastError();
  const bool leftOut =
      copy->File == copy->Source ? copy->Attribute : copy->File == copy->Target && IsRefusal(error);
  copy->File = nullptr;
  if (!copy->Failure && !leftOut) copy->Failure = error;
}

// Whether the new file has name with the pet's value already (a security
// label from the system).
bool HasAlready(const AttributeCopy& copy, const char* name) {
  const ssize_t size = ::fgetxattr(copy.TargetFile, name, nullptr, 0);
  if (size < 0) return false;
  // One byte more for the pet's: a longer value does not fit.
  std::string theirs(static_cast<std::size_t>(size), '\0'), ours(theirs.size() + 1, '\0');
  return ::fgetxattr(copy.TargetFile, name, theirs.data(), theirs.size()) == size &&
         ::fgetxattr(copy.SourceFile, name, ours.data(), ours.size()) == size &&
         ours.compare(0, theirs.size(), theirs) == 0;
}

// Whether libattr copies name: not "system." ones (CopyAccessList keeps the
// list), nor one the new file has, nor any after a failure. The fault seam
// stands for libattr's setting call.
int ShallCopy(const char* name, error_context* context) {
  auto* copy = static_cast<AttributeCopy*>(context);
  if (copy->Failure || std::string_view(name).rfind("system.", 0) == 0 || HasAlready(*copy, name)) {
    return 0;
  }
  const std::error_code error =
      RunSaveStep(SaveStep::CopyAttributes, [] { return std::error_code(); });
  if (error && !IsRefusal(error)) copy->Failure = error;
  return error ? 0 : 1;
}

}  // namespace

std::error_code ReadMetadata(const std::string& source, const Permissions& rights,
                             std::uint32_t saver, Metadata& metadata) {
  metadata = {};
  metadata.Rights = rights;
  // By name: the access list needs no permission on the pet to be read.
  // Most pets have a few short names or none: one call.
  std::string names(256, '\0');
  ssize_t size = 0;
  while ((size = ::llistxattr(source.c_str(), names.data(), names.size())) < 0 && errno == ERANGE &&
         names.size() <= XATTR_LIST_MAX) {
    names.resize(names.size() * 4);
  }
  if (size < 0) {
    // Gone since the load: the change check that follows tells the user.
    if (!IsUnsupported(LastError()) && errno != ENOENT) return LastError();
    size = 0;
  }
  names.resize(static_cast<std::size_t>(size));
  bool hasAccessList = false;
  for (std::size_t at = 0; at < names.size();) {
    const std::string_view name(names.c_str() + at);
    at += name.size() + 1;
    hasAccessList |= name == "system.posix_acl_access";
    // Other "system." attributes belong to the file system itself.
    if (name.rfind("system.", 0) != 0) metadata.AttributesFrom = source;
  }
  if (hasAccessList) {
    const List list(::acl_get_file(source.c_str(), ACL_TYPE_ACCESS));
    // Unread, it would be dropped and the group bits widen to its mask.
    if (!list && errno != ENOENT) return LastError();
    // Kept unless it says no more than the mode bits.
    if (list && ::acl_equiv_mode(list.get(), nullptr) != 0) {
      const ssize_t listSize = ::acl_size(list.get());
      if (listSize < 0) return LastError();
      metadata.AccessList.assign(static_cast<std::size_t>(listSize), '\0');
      if (::acl_copy_ext(metadata.AccessList.data(), list.get(), listSize) < 0) return LastError();
    }
  }
  if (saver != 0 && saver != rights.Owner) {
    metadata.SaverRights = 0;
    for (const auto& [access, bit] : {std::pair{R_OK, 04u}, {W_OK, 02u}, {X_OK, 01u}}) {
      if (::faccessat(AT_FDCWD, source.c_str(), access, AT_EACCESS) == 0) {
        metadata.SaverRights |= bit;
      }
    }
  }
  return {};
}

std::uint32_t ModeToStartWith(const Metadata& pet, std::uint32_t saver) {
  constexpr std::uint32_t OwnerOnly = S_IRUSR | S_IWUSR;
  // A list may grant a named user less than others; someone else's pet
  // changes owner.
  if (!pet.AccessList.empty() || saver != pet.Rights.Owner) return OwnerOnly;
  // Until the file has the pet's group, its group and others may be anyone
  // who was in the pet's group or among its others.
  const std::uint32_t mode = pet.Rights.Mode;
  const std::uint32_t everyone = (mode >> 3) & mode & 07;
  return (mode & S_IRWXU) | everyone << 3 | everyone;
}

std::error_code CopyOwner(NativeFile file, const Metadata& pet, CopyOutcome& outcome) {
  const bool ownerDiffers = outcome.Now.Owner != pet.Rights.Owner;
  const bool groupDiffers = outcome.Now.Group != pet.Rights.Group;
  if (!ownerDiffers && !groupDiffers) return {};
  const bool root = ::geteuid() == 0;
  outcome.OwnerKept = root || !ownerDiffers;
  if (!groupDiffers && !root) return {};
  const uid_t owner = root ? pet.Rights.Owner : static_cast<uid_t>(-1);
  const std::error_code error = Step(
      SaveStep::CopyOwner, [&] { return ::fchown(Descriptor(file), owner, pet.Rights.Group); });
  // A file system without owners; or not a member of the pet's group.
  const bool refused =
      IsUnsupported(error) || (!root && error == std::errc::operation_not_permitted);
  if (!refused) return error;
  outcome.OwnerKept = !ownerDiffers;
  outcome.GroupKept = false;
  return {};
}

std::error_code CopyAttributes(NativeFile file, const Metadata& pet) {
  if (pet.AttributesFrom.empty()) return {};
  const int source =
      ::open(pet.AttributesFrom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (source < 0) {
    // Gone since the load (the change check tells), or no longer readable:
    // left out, as an attribute the user may not read.
    return errno == ENOENT || errno == EACCES || errno == EPERM ? std::error_code() : LastError();
  }
  AttributeCopy copy;
  copy.SourceFile = source;
  copy.TargetFile = Descriptor(file);
  copy.error = NoteFailure;
  copy.quote = NoteQuoted;
  copy.quote_free = nullptr;
  ::attr_copy_fd(copy.Source, copy.SourceFile, copy.Target, copy.TargetFile, ShallCopy, &copy);
  ::close(source);
  return copy.Failure;
}

std::error_code CheckRightsCanBeKept(const std::string& target, const FileStatus& status,
                                     std::uint32_t user) {
  if (user == 0) return {};
  // The group bits are the mask when the pet has a list: at least what the
  // owning group had.
  const std::uint32_t mode = status.Rights.Mode;
  const std::uint32_t owner = mode >> 6 & 07, group = mode >> 3 & 07, other = mode & 07;
  // Among the groups or others, they would lose their rights or gain
  // others' (see CopyAccessList).
  const bool ownerMoves = user != status.Rights.Owner && (owner != other || group != other);
  const bool groupMoves =
      group != other && ::group_member(static_cast<gid_t>(status.Rights.Group)) == 0;
  if (!ownerMoves && !groupMoves) return {};
  // The new file is made beside the pet, on its file system.
  return RunSaveStep(SaveStep::CheckAccessLists, [&] {
    if (const List list{::acl_get_file(target.c_str(), ACL_TYPE_ACCESS)}) {
      return std::error_code();
    }
    const std::error_code error = LastError();
    return IsUnsupported(error) ? std::make_error_code(std::errc::operation_not_supported) : error;
  });
}

std::string UserName(std::uint32_t id) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(id, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return "user " + std::to_string(id);
}

std::error_code CopyAccessList(NativeFile file, const Metadata& pet, CopyOutcome& outcome) {
  const int descriptor = Descriptor(file);
  // The pet's own owner and group, and no list (most pets): nothing to hand over.
  if (pet.AccessList.empty() && outcome.OwnerKept && outcome.GroupKept) {
    return RemoveInheritedAccessList(descriptor, outcome);
  }
  List list = ListOf(pet);
  if (!list) return LastError();
  const AccessListClasses classes = ClassesOf(list.get());
  // Who needs a named entry to keep their rights: the previous owner,
  // unless the pet granted everyone the same; the previous group, unless it
  // had what others had.
  const std::uint32_t group = classes.Group & classes.Mask;
  const bool alike = classes.Owner == classes.Other && group == classes.Other && !classes.Named;
  const bool ownerNeeded = !outcome.OwnerKept && !alike;
  const bool groupNeeded = !outcome.GroupKept && group != classes.Other;
  const bool handover = ownerNeeded || groupNeeded;
  mode_t mode = 0;
  if (handover) {
    if (const std::error_code error =
            MakeHandover(list, pet, outcome, classes, ownerNeeded, groupNeeded)) {
      return error;
    }
    ::acl_equiv_mode(list.get(), &mode);
  } else if (pet.AccessList.empty()) {
    // One inherited from the folder's default list would grant what the
    // pet did not.
    return RemoveInheritedAccessList(descriptor, outcome);
  } else {
    // A group other than the pet's now owns the file: it gets what others
    // had.
    ForEachEntry(list.get(), [&](acl_entry_t entry, acl_tag_t tag) {
      if (tag == ACL_GROUP_OBJ && !outcome.GroupKept) {
        SetPermissions(entry, classes.Group & classes.Other);
      }
    });
    if (const List now{::acl_get_fd(descriptor)}; now && ::acl_cmp(now.get(), list.get()) == 0) {
      return {};
    }
  }
  // The list sets the group bits too.
  outcome.ModeKnown = false;
  const std::error_code error =
      Step(SaveStep::CopyAccessList, [&] { return ::acl_set_fd(descriptor, list.get()); });
  if (!error && handover) outcome.ListMode = mode & 0777;
  // Without a handover list the pet's owner or group would lose their
  // rights: its refusal fails the save.
  if (!error || handover || !IsRefusal(error)) return error;
  outcome.AccessListKept = false;
  return RemoveInheritedAccessList(descriptor, outcome);
}

std::error_code CopyMode(NativeFile file, const Metadata& pet, const CopyOutcome& outcome) {
  const mode_t wanted = static_cast<mode_t>(NarrowedMode(pet, outcome));
  struct stat now {};
  if (outcome.ModeKnown) {
    now.st_mode = static_cast<mode_t>(outcome.Now.Mode);
  } else if (::fstat(Descriptor(file), &now) != 0) {
    return LastError();
  }
  if ((now.st_mode & 07777) == wanted) return {};
  const std::error_code error =
      Step(SaveStep::CopyMode, [&] { return ::fchmod(Descriptor(file), wanted); });
  if (!error || !IsUnsupported(error)) return error;
  // A file system without modes: what the file has stands, if it grants no
  // more than the pet did.
  if (::fstat(Descriptor(file), &now) != 0) return LastError();
  return (now.st_mode & 07777 & ~wanted) == 0 ? std::error_code() : error;
}

bool FolderPassesOnAccessList(const std::string& folder) {
  // A folder without a default list has an empty one.
  if (const List list{::acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT)}) {
    return ::acl_entries(list.get()) > 0;
  }
  // Unknown (gone, unreadable): the new file is asked.
  return !IsUnsupported(LastError());
}

bool FolderPassesOnFlags(const std::string& folder) {
  const int descriptor =
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return true;  // unknown: the new file is asked
  int flags = 0;
  const bool read = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(descriptor);
  return read && (static_cast<std::uint32_t>(flags) & CarriedFlags) != 0;
}

std::error_code CopyFlags(NativeFile file, const Metadata& pet, bool folderPassesOn) {
  // A new file starts with no flags but those its folder passes on.
  if (!pet.Rights.Flags || ((*pet.Rights.Flags & CarriedFlags) == 0 && !folderPassesOn)) return {};
  int flags = 0;
  if (::ioctl(Descriptor(file), FS_IOC_GETFLAGS, &flags) != 0) return {};
  const auto now = static_cast<std::uint32_t>(flags);
  const std::uint32_t wanted = (now & ~CarriedFlags) | (*pet.Rights.Flags & CarriedFlags);
  if (wanted == now) return {};
  flags = static_cast<int>(wanted);
  const std::error_code error =
      Step(SaveStep::CopyFlags, [&] { return ::ioctl(Descriptor(file), FS_IOC_SETFLAGS, &flags); });
  return error && !IsRefusal(error) ? error : std::error_code();
}

}  // namespace pet::system

// What the new pet file takes over from the pet on Linux: owner and group,
// extended attributes, the POSIX access list, mode bits and chattr flags.
#include "pet/system/file_metadata.h"

#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "pet/system/fault_seam.h"

namespace pet::system {

namespace {

// The access list as the kernel keeps it in this attribute: a 4-byte
// version, then 8-byte entries of tag, permissions and id, little-endian.
constexpr const char* AccessListName = "system.posix_acl_access";
// A folder's list for the files made in it.
constexpr const char* DefaultListName = "system.posix_acl_default";
constexpr std::uint16_t OwnerEntry = 0x01;
constexpr std::uint16_t NamedUserEntry = 0x02;
constexpr std::uint16_t GroupEntry = 0x04;
constexpr std::uint16_t NamedGroupEntry = 0x08;
constexpr std::uint16_t MaskEntry = 0x10;
constexpr std::uint16_t OtherEntry = 0x20;
constexpr std::size_t HeaderSize = 4;
constexpr std::size_t EntrySize = 8;
constexpr std::uint32_t NoId = 0xffffffff;

// The flags worth keeping; never immutable or append-only, which would
// forbid the rename and every later save.
constexpr std::uint32_t CarriedFlags =
    FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_COMPR_FL | FS_NOCOMP_FL;

std::error_code LastError() { return {errno, std::generic_category()}; }

int Descriptor(NativeFile file) { return static_cast<int>(file); }

bool IsUnsupported(const std::error_code& error) {
  return error == std::errc::function_not_supported || error == std::errc::not_supported ||
         error == std::errc::operation_not_supported;
}

// A file system, or the rules of the system, that will not take a piece of
// metadata: it is left out, never a failed save.
bool IsRefusal(const std::error_code& error) {
  return IsUnsupported(error) || error == std::errc::operation_not_permitted ||
         error == std::errc::permission_denied || error == std::errc::invalid_argument ||
         error == std::errc::argument_list_too_long || error == std::errc::result_out_of_range ||
         error == std::errc::no_space_on_device || error.value() == EDQUOT ||
         error == std::errc::inappropriate_io_control_operation;
}

template <typename Call>
std::error_code Checked(Call call) {
  return call() < 0 ? LastError() : std::error_code();
}

// The value of attribute name of the file, or nothing when it has none.
std::optional<std::string> AttributeOf(int descriptor, const char* name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(descriptor, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(descriptor, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;  // grew meanwhile: again
  }
}

std::uint16_t Little16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

struct AccessListClasses {
  std::uint32_t Owner = 0, Group = 0, Mask = 07, Other = 0;
  // What every named user, and every named group, may at least (before the
  // mask): one of them may have less than the classes they would fall in.
  std::uint32_t NamedUsers = 07, NamedGroups = 07;
};

// The permissions of the owner, owning group, mask and others in an access
// list; nothing when it is not one this code can read.
std::optional<AccessListClasses> ClassesOf(const std::string& list) {
  if (list.size() < HeaderSize || (list.size() - HeaderSize) % EntrySize != 0) return {};
  AccessListClasses classes;
  for (std::size_t at = HeaderSize; at < list.size(); at += EntrySize) {
    const std::uint32_t permissions = Little16(list, at + 2) & 07;
    switch (Little16(list, at)) {
      case OwnerEntry:
        classes.Owner = permissions;
        break;
      case GroupEntry:
        classes.Group = permissions;
        break;
      case MaskEntry:
        classes.Mask = permissions;
        break;
      case OtherEntry:
        classes.Other = permissions;
        break;
      case NamedUserEntry:
        classes.NamedUsers &= permissions;
        break;
      case NamedGroupEntry:
        classes.NamedGroups &= permissions;
        break;
      default:
        break;
    }
  }
  return classes;
}

// The list with its owning group's entry cut down to what others may: a
// group other than the pet's now owns the file.
std::string WithGroupAsOthers(std::string list) {
  const auto classes = ClassesOf(list);
  for (std::size_t at = HeaderSize; classes && at < list.size(); at += EntrySize) {
    if (Little16(list, at) == GroupEntry) {
      list[at + 2] = static_cast<char>(classes->Group & classes->Other);
      list[at + 3] = 0;
    }
  }
  return list;
}

struct AccessEntry {
  std::uint16_t Tag;
  std::uint32_t Permissions;
  std::uint32_t Id = NoId;
};

std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  return Little16(bytes, at) | static_cast<std::uint32_t>(Little16(bytes, at + 2)) << 16;
}

// The pet's rights as access list entries: its own list, or its mode bits.
std::vector<AccessEntry> EntriesOf(const Metadata& pet) {
  std::vector<AccessEntry> entries;
  if (!pet.AccessList.empty() && ClassesOf(pet.AccessList)) {
    for (std::size_t at = HeaderSize; at < pet.AccessList.size(); at += EntrySize) {
      entries.push_back({Little16(pet.AccessList, at),
                         static_cast<std::uint32_t>(Little16(pet.AccessList, at + 2) & 07),
                         Little32(pet.AccessList, at + 4)});
    }
    return entries;
  }
  const std::uint32_t mode = pet.Rights.Mode;
  return {{OwnerEntry, (mode >> 6) & 07}, {GroupEntry, (mode >> 3) & 07}, {OtherEntry, mode & 07}};
}

std::string ListOf(std::vector<AccessEntry> entries) {
  // The kernel takes the entries in the order of their tags.
  std::sort(entries.begin(), entries.end(), [](const AccessEntry& a, const AccessEntry& b) {
    return a.Tag != b.Tag ? a.Tag < b.Tag : a.Id < b.Id;
  });
  std::string list{2, 0, 0, 0};  // version 2
  for (const AccessEntry& entry : entries) {
    for (const std::uint32_t value : {std::uint32_t{entry.Tag}, entry.Permissions}) {
      list += static_cast<char>(value & 0xff);
      list += static_cast<char>(value >> 8 & 0xff);
    }
    for (int shift = 0; shift < 32; shift += 8) list += static_cast<char>(entry.Id >> shift & 0xff);
  }
  return list;
}

// Who needs an entry of their own in the new file's list to keep the rights
// they had: the previous owner, who would otherwise fall among the groups
// or others, unless the pet granted everyone the same; and the previous
// owning group, unless it had what others had.
struct Entries {
  bool Owner = false;
  bool Group = false;
};

Entries NeededFor(const std::vector<AccessEntry>& entries, const CopyOutcome& outcome) {
  std::uint32_t owner = 0, group = 0, mask = 07, other = 0;
  bool named = false;
  for (const AccessEntry& entry : entries) {
    if (entry.Tag == OwnerEntry) owner = entry.Permissions;
    if (entry.Tag == GroupEntry) group = entry.Permissions;
    if (entry.Tag == MaskEntry) mask = entry.Permissions;
    if (entry.Tag == OtherEntry) other = entry.Permissions;
    if (entry.Tag == NamedUserEntry || entry.Tag == NamedGroupEntry) named = true;
  }
  const bool alike = owner == other && (group & mask) == other && !named;
  return {!outcome.OwnerKept && !alike, !outcome.GroupKept && (group & mask) != other};
}

// Whether the new file, which has not got the pet's owner or group, must
// give them their rights through its access list.
bool NeedsHandover(const Metadata& pet, const CopyOutcome& outcome) {
  if (outcome.OwnerKept && outcome.GroupKept) return false;
  const Entries needed = NeededFor(EntriesOf(pet), outcome);
  return needed.Owner || needed.Group;
}

// Adds an entry of tag for id, or widens the one there is.
void Grant(std::vector<AccessEntry>& entries, std::uint16_t tag, std::uint32_t id,
           std::uint32_t permissions) {
  for (AccessEntry& entry : entries) {
    if (entry.Tag == tag && entry.Id == id) {
      entry.Permissions |= permissions;
      return;
    }
  }
  entries.push_back({tag, permissions, id});
}

// The list of the new file that belongs to the user who saves (and, if they
// are not in the pet's group, has their group): the previous owner and
// group as a named user and group with the rights they had, the saver as
// owner with the rights they had, their group with no more than others
// had, and everyone else as before. mode is set to the mode bits it makes.
std::string HandoverList(const Metadata& pet, const CopyOutcome& outcome, std::uint32_t& mode) {
  std::vector<AccessEntry> entries = EntriesOf(pet);
  const Entries needed = NeededFor(entries, outcome);
  std::uint32_t mask = 07, other = 0, ownerRights = 0, groupRights = 0, namedGroups = 07;
  for (const AccessEntry& entry : entries) {
    if (entry.Tag == MaskEntry) mask = entry.Permissions;
    if (entry.Tag == OtherEntry) other = entry.Permissions;
    if (entry.Tag == OwnerEntry) ownerRights = entry.Permissions;
  }
  // What each entry of the group class granted through the old mask, so
  // that the wider mask below widens none of them.
  std::erase_if(entries, [](const AccessEntry& entry) { return entry.Tag == MaskEntry; });
  for (AccessEntry& entry : entries) {
    if (entry.Tag == NamedUserEntry || entry.Tag == GroupEntry || entry.Tag == NamedGroupEntry) {
      entry.Permissions &= mask;
    }
    if (entry.Tag == GroupEntry) groupRights = entry.Permissions;
    if (entry.Tag == NamedGroupEntry) namedGroups &= entry.Permissions;
  }
  for (AccessEntry& entry : entries) {
    if (entry.Tag == OwnerEntry && !outcome.OwnerKept) entry.Permissions = pet.SaverRights;
    // Members of the saver's group were others before, or named, or in the
    // pet's group, which keeps its rights below.
    if (entry.Tag == GroupEntry && !outcome.GroupKept) {
      entry.Permissions = groupRights & other & namedGroups;
    }
  }
  if (needed.Owner) Grant(entries, NamedUserEntry, pet.Rights.Owner, ownerRights);
  if (needed.Group) Grant(entries, NamedGroupEntry, pet.Rights.Group, groupRights);
  std::uint32_t owner = 0, group = 0, groupClass = 0;
  bool named = false;
  for (const AccessEntry& entry : entries) {
    if (entry.Tag == OwnerEntry) owner = entry.Permissions;
    if (entry.Tag == GroupEntry) group = entry.Permissions;
    if (entry.Tag == NamedUserEntry || entry.Tag == NamedGroupEntry) named = true;
    if (entry.Tag == NamedUserEntry || entry.Tag == GroupEntry || entry.Tag == NamedGroupEntry) {
      groupClass |= entry.Permissions;
    }
  }
  if (named) entries.push_back({MaskEntry, groupClass});
  mode = owner << 6 | (named ? groupClass : group) << 3 | other;
  return ListOf(std::move(entries));
}

bool IsMemberOf(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

std::uint32_t NarrowedMode(const Metadata& pet, const CopyOutcome& outcome) {
  std::uint32_t mode = pet.Rights.Mode & 07777;
  if (!outcome.OwnerKept) mode &= ~static_cast<std::uint32_t>(S_ISUID);
  if (!outcome.GroupKept) mode &= ~static_cast<std::uint32_t>(S_ISGID);
  if (outcome.HandedOver) return (mode & 07000) | outcome.ListMode;
  // The saver owns the new file now, with what they could do before.
  if (!outcome.OwnerKept)
    mode = (mode & ~static_cast<std::uint32_t>(S_IRWXU)) | pet.SaverRights << 6;
  std::uint32_t group = (mode >> 3) & 07;  // the mask, when the pet has a list
  std::uint32_t other = mode & 07;
  if (!pet.AccessList.empty() && !outcome.AccessListKept) {
    // The group bits of a file with a list are its mask: alone they would
    // give the owning group what only a named entry had. And a named user
    // or group without its entry falls back on the group or others' bits,
    // which must give it no more than its entry did.
    const auto classes = ClassesOf(pet.AccessList);
    if (classes) {
      // Named entries count through the mask (the group bits here).
      const std::uint32_t namedUsers = classes->NamedUsers & group;
      const std::uint32_t namedGroups = classes->NamedGroups & group;
      group &= classes->Group & namedUsers;
      other &= namedUsers & namedGroups;
    } else {
      group = other = 0;
    }
  }
  const bool listHoldsTheGroup = !pet.AccessList.empty() && outcome.AccessListKept;
  if (!outcome.GroupKept && !listHoldsTheGroup) group &= other;
  return (mode & ~static_cast<std::uint32_t>(S_IRWXG | S_IRWXO)) | group << 3 | other;
}

std::error_code RemoveInheritedAccessList(int descriptor, const CopyOutcome& outcome) {
  if (!outcome.MayHaveInheritedList || !AttributeOf(descriptor, AccessListName)) return {};
  return RunSaveStep(SaveStep::CopyAccessList, [&] {
    return Checked([&] { return ::fremovexattr(descriptor, AccessListName); });
  });
}

}  // namespace

std::error_code ReadMetadata(const std::string& source, NativeFile loaded,
                             const Permissions& rights, std::uint32_t saver, Metadata& metadata) {
  metadata = {};
  metadata.Rights = rights;
  // By name: the access list needs no permission on the pet to be read.
  // Most pets have no attributes or a few short names: one call into a
  // buffer on the stack, and the size asked for only when it is too small.
  std::string names;
  char small[256];
  ssize_t size = ::llistxattr(source.c_str(), small, sizeof small);
  while (size < 0 && errno == ERANGE) {
    size = ::llistxattr(source.c_str(), nullptr, 0);
    if (size < 0) break;
    names.assign(static_cast<std::size_t>(size), '\0');
    size = ::llistxattr(source.c_str(), names.data(), names.size());
    if (size >= 0) names.resize(static_cast<std::size_t>(size));
  }
  if (size < 0) {
    // Gone since the load: the change check that follows tells the user.
    if (!IsUnsupported(LastError()) && errno != ENOENT) return LastError();
    size = 0;
  }
  if (names.empty()) names.assign(small, static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    const bool isAccessList = name == AccessListName;
    // Other "system." attributes belong to the file system itself.
    if (!isAccessList && name.rfind("system.", 0) == 0) continue;
    std::optional<std::string> value;
    for (;;) {
      const ssize_t needed = ::lgetxattr(source.c_str(), name.c_str(), nullptr, 0);
      if (needed < 0) break;
      value.emplace(static_cast<std::size_t>(needed), '\0');
      const ssize_t got = ::lgetxattr(source.c_str(), name.c_str(), value->data(), value->size());
      if (got >= 0) {
        value->resize(static_cast<std::size_t>(got));
        break;
      }
      value.reset();
      if (errno != ERANGE) break;  // else it grew meanwhile: again
    }
    if (isAccessList) {
      // Unread, it would be dropped and the group bits widen to its mask.
      if (!value && errno != ENODATA && errno != ENOENT) return LastError();
      metadata.AccessList = value.value_or("");
    } else if (value) {
      // One the user may not read (or gone meanwhile) is not copied.
      metadata.Attributes.emplace_back(name, *value);
    }
  }
  // Someone else's pet becomes the saver's: it must give them no more than
  // they had (what the access list or mode bits granted them).
  if (saver != 0 && saver != rights.Owner) {
    metadata.SaverRights = 0;
    for (const auto& [access, bit] : {std::pair{R_OK, 04u}, {W_OK, 02u}, {X_OK, 01u}}) {
      if (::faccessat(AT_FDCWD, source.c_str(), access, AT_EACCESS) == 0) {
        metadata.SaverRights |= bit;
      }
    }
  }
  // The flags as the load read them; else through the file the load kept
  // open, or one opened for them.
  if (rights.FlagsRead) {
    metadata.HasFlags = rights.HasFlags;
    metadata.Flags = rights.Flags;
    metadata.CarriesFlags = (metadata.Flags & CarriedFlags) != 0;
    return {};
  }
  const int descriptor =
      loaded != NoFile
          ? Descriptor(loaded)
          : ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor >= 0) {
    int flags = 0;
    metadata.HasFlags = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    metadata.Flags = static_cast<std::uint32_t>(flags);
    metadata.CarriesFlags = metadata.HasFlags && (metadata.Flags & CarriedFlags) != 0;
    if (loaded == NoFile) ::close(descriptor);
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
  if (!outcome.Known) {
    struct stat now {};
    if (::fstat(Descriptor(file), &now) != 0) return LastError();
    outcome.Now = {static_cast<std::uint32_t>(now.st_mode & 07777), now.st_uid, now.st_gid};
    outcome.Known = true;
  }
  // A change of owner or group clears only set-id bits, which a new file
  // does not have yet.
  outcome.ModeKnown = true;
  const bool ownerDiffers = outcome.Now.Owner != pet.Rights.Owner;
  const bool groupDiffers = outcome.Now.Group != pet.Rights.Group;
  if (!ownerDiffers && !groupDiffers) return {};
  // Only root may give a file away; a member of the pet's group may give
  // the file that group, so that the pet's owner can still open it.
  const bool root = ::geteuid() == 0;
  outcome.OwnerKept = root || !ownerDiffers;
  if (!groupDiffers && !root) return {};
  const uid_t owner = root ? pet.Rights.Owner : static_cast<uid_t>(-1);
  const std::error_code error = RunSaveStep(SaveStep::CopyOwner, [&] {
    return Checked([&] { return ::fchown(Descriptor(file), owner, pet.Rights.Group); });
  });
  if (!error) return {};
  // A file system without owners; or not a member of the pet's group.
  if (IsUnsupported(error) || (!root && error == std::errc::operation_not_permitted)) {
    outcome.OwnerKept = !ownerDiffers;
    outcome.GroupKept = false;
    return {};
  }
  return error;
}

std::error_code CopyAttributes(NativeFile file, const Metadata& pet) {
  // Named, not bound: a lambda may not capture a structured binding in clang 14.
  for (const auto& attribute : pet.Attributes) {
    const std::string& name = attribute.first;
    const std::string& value = attribute.second;
    if (AttributeOf(Descriptor(file), name.c_str()) == value) continue;
    const std::error_code error = RunSaveStep(SaveStep::CopyAttributes, [&] {
      return Checked([&] {
        return ::fsetxattr(Descriptor(file), name.c_str(), value.data(), value.size(), 0);
      });
    });
    if (error && !IsRefusal(error)) return error;
  }
  return {};
}

std::error_code CheckRightsCanBeKept(const std::string& target, const FileStatus& status) {
  const uid_t user = ::geteuid();
  if (user == 0) return {};
  // The group bits are the mask when the pet has a list: at least what the
  // owning group had.
  const std::uint32_t mode = status.Rights.Mode;
  const std::uint32_t owner = mode >> 6 & 07, group = mode >> 3 & 07, other = mode & 07;
  // Among the groups or others, they would lose their rights or gain
  // others' (see NeededFor).
  const bool ownerMoves = user != status.Rights.Owner && (owner != other || group != other);
  const bool groupMoves = group != other && !IsMemberOf(status.Rights.Group);
  if (!ownerMoves && !groupMoves) return {};
  // The new file is made beside the pet, on its file system.
  return RunSaveStep(SaveStep::CheckAccessLists, [&] {
    if (::lgetxattr(target.c_str(), AccessListName, nullptr, 0) >= 0 || errno == ENODATA) {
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
  if (NeedsHandover(pet, outcome)) {
    std::uint32_t mode = 0;
    const std::string list = HandoverList(pet, outcome, mode);
    outcome.ModeKnown = false;
    // Without it the pet's owner or group would lose their rights: a
    // refusal fails the save.
    if (const std::error_code error = RunSaveStep(SaveStep::CopyAccessList, [&] {
          return Checked(
              [&] { return ::fsetxattr(descriptor, AccessListName, list.data(), list.size(), 0); });
        })) {
      return error;
    }
    outcome.HandedOver = true;
    outcome.ListMode = mode;
    return {};
  }
  // One inherited from the folder's default list would grant what the pet
  // did not.
  if (pet.AccessList.empty()) return RemoveInheritedAccessList(descriptor, outcome);
  std::error_code error = std::make_error_code(std::errc::invalid_argument);
  if (ClassesOf(pet.AccessList)) {
    const std::string list = outcome.GroupKept ? pet.AccessList : WithGroupAsOthers(pet.AccessList);
    if (AttributeOf(descriptor, AccessListName) == list) return {};
    // The list sets the group bits too.
    outcome.ModeKnown = false;
    error = RunSaveStep(SaveStep::CopyAccessList, [&] {
      return Checked(
          [&] { return ::fsetxattr(descriptor, AccessListName, list.data(), list.size(), 0); });
    });
  }
  if (!error) return {};
  if (!IsRefusal(error)) return error;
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
  const std::error_code error = RunSaveStep(SaveStep::CopyMode, [&] {
    return Checked([&] { return ::fchmod(Descriptor(file), wanted); });
  });
  if (!error || !IsUnsupported(error)) return error;
  // A file system without modes: what the file has stands, if it grants no
  // more than the pet did.
  if (::fstat(Descriptor(file), &now) != 0) return LastError();
  return (now.st_mode & 07777 & ~wanted) == 0 ? std::error_code() : error;
}

bool FolderPassesOnAccessList(const std::string& folder) {
  if (::lgetxattr(folder.c_str(), DefaultListName, nullptr, 0) >= 0) return true;
  // Unknown (gone, unreadable): the new file is asked.
  return errno != ENODATA && !IsUnsupported(LastError());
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

std::error_code CopyFlags(NativeFile file, const Metadata& pet) {
  if (!pet.HasFlags) return {};
  int flags = 0;
  if (::ioctl(Descriptor(file), FS_IOC_GETFLAGS, &flags) != 0) return {};
  const auto now = static_cast<std::uint32_t>(flags);
  const std::uint32_t wanted = (now & ~CarriedFlags) | (pet.Flags & CarriedFlags);
  if (wanted == now) return {};
  flags = static_cast<int>(wanted);
  const std::error_code error = RunSaveStep(SaveStep::CopyFlags, [&] {
    return Checked([&] { return ::ioctl(Descriptor(file), FS_IOC_SETFLAGS, &flags); });
  });
  return error && !IsRefusal(error) ? error : std::error_code();
}

}  // namespace pet::system

// What a rescue keeps of the pet file besides its bytes: owner and group,
// set-id bits, access list, extended attributes and chattr flags; what a
// file system refuses is left out without widening anyone's access, and a
// real failure to set a piece leaves the old pet and no temporary.
#include <acl/libacl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "pet/folder_flush.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
using pet::SaveStep;
namespace fs = std::filesystem;

// As setfacl -m u:4242:rw makes of a 644 file (4242 is any id: a list may
// name a user with no account).
const std::string NamedWriter = "u::rw-,u:4242:rw-,g::r--,m::rw-,o::r--";

struct FreeList {
  void operator()(void* list) const { ::acl_free(list); }
};
using List = std::unique_ptr<std::remove_pointer_t<acl_t>, FreeList>;

// errno of giving path the access list (or, for a folder, the default
// list) written as setfacl takes it, numeric ids and all; 0 on success.
int SetList(const std::string& path, const std::string& text, acl_type_t type = ACL_TYPE_ACCESS) {
  const List list(::acl_from_text(text.c_str()));
  if (!list) return errno;
  return ::acl_set_file(path.c_str(), type, list.get()) == 0 ? 0 : errno;
}

// 0 where the file system of path has access lists, else errno.
int AccessListsOn(const std::string& path) {
  return List(::acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) ? 0 : errno;
}

// The access list of path in that form, empty when its mode bits say it
// all.
std::string ListOf(const std::string& path) {
  const List list(::acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!list || ::acl_equiv_mode(list.get(), nullptr) == 0) return "";
  char* text = ::acl_to_any_text(list.get(), nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
  const std::string said = text != nullptr ? text : "(unreadable)";
  ::acl_free(text);
  return said;
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  char value[1024];
  const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

// errno of the setting, 0 on success.
int SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

std::uint32_t ModeOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0xffffffff;
  return status.st_mode & 07777;
}

std::optional<int> FlagsOf(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  const bool read = descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  if (descriptor >= 0) ::close(descriptor);
  return read ? std::optional<int>(flags) : std::nullopt;
}

int SetFlags(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int result =
      descriptor >= 0 && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
  if (descriptor >= 0) ::close(descriptor);
  return result;
}

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOTTY; }

void Rescue(const std::string& path, pet::FolderFlushBatch* batch = nullptr) {
  pet::LoadPet(path, pet::LoadFor::Rewriting, batch);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  pet::SavePet(path);
}

// A pet in a fresh folder; the tests give it what they keep.
class KeptMetadata : public testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, OldPet()); }
  void Chmod(std::uint32_t mode) { ASSERT_EQ(::chmod(path_.c_str(), mode), 0); }
  TempDir dir_;
  const std::string path_ = dir_.File("Whiskers.pet");
};

#define SKIP_UNLESS_SET(call, what)                                                             \
  do {                                                                                          \
    const int error_ = (call);                                                                  \
    if (Unsupported(error_)) GTEST_SKIP() << "the temporary folder's file system has no " what; \
    ASSERT_EQ(error_, 0) << std::strerror(error_);                                              \
  } while (false)

TEST_F(KeptMetadata, AnAccessListIsKeptAndTheGroupDoesNotWiden) {
  Chmod(0644);
  SKIP_UNLESS_SET(SetList(path_, NamedWriter), "access lists");
  ASSERT_EQ(ModeOf(path_), 0664u);  // the group bits show the mask

  Rescue(path_);

  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(ListOf(path_), NamedWriter);
  EXPECT_EQ(ModeOf(path_), 0664u);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// Rescued alone or in a batch, which asks the folder once whether it
// passes a list on.
TEST_F(KeptMetadata, AFoldersDefaultListGrantsNothingThePetDidNot) {
  // A folder that hands a named user read and write to every new file ...
  SKIP_UNLESS_SET(
      SetList(dir_.Path().string(), "u::rwx,u:4242:rw-,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT),
      "access lists");
  // ... and pets that their user took that list off.
  const std::string second = dir_.File("Mittens.pet");
  for (const std::string& pet : {path_, second}) {
    fs::remove(pet);
    WriteFile(pet, OldPet());
    ASSERT_NE(ListOf(pet), "");
    ASSERT_EQ(SetList(pet, "u::rw-,g::rw-,o::---"), 0);
    ASSERT_EQ(ListOf(pet), "");
    ASSERT_EQ(ModeOf(pet), 0660u);
  }

  Rescue(path_);
  {
    pet::FolderFlushBatch batch;
    Rescue(second, &batch);
    EXPECT_TRUE(batch.Flush().empty());
  }

  for (const std::string& pet : {path_, second}) {
    EXPECT_EQ(ListOf(pet), "") << pet;
    EXPECT_EQ(ModeOf(pet), 0660u) << pet;
    EXPECT_EQ(ReadFile(pet), NewPet());
  }
}

TEST_F(KeptMetadata, SetIdBitsSurviveTheWrite) {
  Chmod(06640);
  Rescue(path_);
  EXPECT_EQ(ModeOf(path_), 06640u);
}

TEST_F(KeptMetadata, ExtendedAttributesAndFlagsAreKept) {
  // Where Wine keeps a file's DOS hidden, system and archive flags.
  SKIP_UNLESS_SET(SetAttribute(path_, "user.DOSATTRIB", "0x22"), "user attributes");
  ASSERT_EQ(SetAttribute(path_, "user.empty", ""), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(SetAttribute(path_, "trusted.note", "kept by root"), 0);
  }
  const std::optional<int> flags = FlagsOf(path_);
  const bool hasFlags = flags && SetFlags(path_, *flags | FS_NODUMP_FL | FS_NOATIME_FL) == 0;

  Rescue(path_);

  EXPECT_EQ(Attribute(path_, "user.DOSATTRIB"), "0x22");
  EXPECT_EQ(Attribute(path_, "user.empty"), "");
  if (root) {
    EXPECT_EQ(Attribute(path_, "trusted.note"), "kept by root");
  }
  if (hasFlags) {
    ASSERT_TRUE(FlagsOf(path_));
    EXPECT_EQ(*FlagsOf(path_) & (FS_NODUMP_FL | FS_NOATIME_FL), FS_NODUMP_FL | FS_NOATIME_FL);
  }
}

// A folder that passes flags on to every new file (chattr +d on ext4): a
// pet without them does not gain them, rescued alone or in a batch, which
// asks the folder once.
TEST_F(KeptMetadata, FlagsTheFolderPassesOnAreNotAdded) {
  const std::string folder = dir_.Path().string();
  const std::string second = dir_.File("Mittens.pet");
  WriteFile(second, OldPet());
  const std::optional<int> folderFlags = FlagsOf(folder);
  SKIP_UNLESS_SET(folderFlags ? SetFlags(folder, *folderFlags | FS_NODUMP_FL) : ENOTTY,
                  "chattr flags");
  ASSERT_EQ(*FlagsOf(path_) & FS_NODUMP_FL, 0);

  Rescue(path_);
  {
    pet::FolderFlushBatch batch;
    Rescue(second, &batch);
    EXPECT_TRUE(batch.Flush().empty());
  }

  for (const std::string& pet : {path_, second}) {
    ASSERT_TRUE(FlagsOf(pet));
    EXPECT_EQ(*FlagsOf(pet) & FS_NODUMP_FL, 0) << pet;
    EXPECT_EQ(ReadFile(pet), NewPet());
  }
}

// Sets the process's umask for one test.
class UmaskForTest {
 public:
  explicit UmaskForTest(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskForTest() { ::umask(previous_); }
  UmaskForTest(const UmaskForTest&) = delete;
  UmaskForTest& operator=(const UmaskForTest&) = delete;

 private:
  mode_t previous_;
};

// The new file starts with no more than everyone had to the pet: its
// owner's bits and, for its group and others, what the pet's group and
// others both had; only its owner's where the pet has an access list or is
// someone else's. It ends with the pet's mode.
struct Start {
  const char* name;
  std::uint32_t mode;  // the pet's
  bool withList;
  bool someoneElses;  // the pet of another user, rescued by root
  std::uint32_t startMode;
};

void PrintTo(const Start& start, std::ostream* out) { *out << start.name; }

class StartingMode : public KeptMetadata, public testing::WithParamInterface<Start> {};

TEST_P(StartingMode, GrantsNobodyMoreThanThePetDid) {
  const Start& start = GetParam();
  // What the save asks for, not what a umask leaves of it.
  const UmaskForTest umask(0);
  Chmod(start.mode);
  if (start.withList) {
    SKIP_UNLESS_SET(SetList(path_, NamedWriter), "access lists");
  }
  if (start.someoneElses) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to rescue another user's pet";
    ASSERT_EQ(::chown(path_.c_str(), 4001, 4001), 0);
  }
  const std::uint32_t petMode = ModeOf(path_);
  const std::string temporary = dir_.File(".Whiskers.pet~pellorin-save");
  std::optional<std::uint32_t> started;
  {
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::WriteBlock && !started) started = ModeOf(temporary);
      return 0;
    });
    Rescue(path_);
  }
  EXPECT_EQ(started, start.startMode);
  EXPECT_EQ(ModeOf(path_), petMode);
  EXPECT_EQ(ReadFile(path_), NewPet());
}

INSTANTIATE_TEST_SUITE_P(Modes, StartingMode,
                         testing::Values(Start{"ReadableByEveryone", 0644, false, false, 0644},
                                         Start{"WritableByTheGroup", 0664, false, false, 0644},
                                         Start{"ReadableByTheGroupOnly", 0640, false, false, 0600},
                                         Start{"ReadableByOthersButNotTheGroup", 0604, false, false,
                                               0600},
                                         Start{"OwnersOnly", 0600, false, false, 0600},
                                         Start{"Executable", 0755, false, false, 0755},
                                         // A named user may have less than others.
                                         Start{"WithAnAccessList", 0644, true, false, 0600},
                                         Start{"SomeoneElses", 0644, false, true, 0600}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file system that will not take a piece, or has no owners or modes: the
// save goes ahead without it, granting no one more than before.
struct Refused {
  const char* name;
  std::uint32_t mode;  // the pet's
  std::string accessList;
  SaveStep step;  // answers error every time it runs
  int error;
  std::uint32_t keptMode;
  bool stepRuns;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class RefusedPiece : public KeptMetadata, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedPiece, IsLeftOutWithoutWideningAccess) {
  const Refused& refused = GetParam();
  const UmaskForTest umask(022);
  Chmod(refused.mode);
  if (!refused.accessList.empty()) {
    SKIP_UNLESS_SET(SetList(path_, refused.accessList), "access lists");
  }
  int runs = 0;
  {
    StepHook hook([&](SaveStep step) {
      if (step != refused.step) return 0;
      ++runs;
      return refused.error;
    });
    Rescue(path_);
  }
  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(ModeOf(path_), refused.keptMode);
  EXPECT_EQ(ListOf(path_), "");
  EXPECT_EQ(runs > 0, refused.stepRuns);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, RefusedPiece,
    testing::Values(
        // The group bits would be the mask, granting the whole group the
        // named user's writing.
        Refused{"AccessList", 0644, NamedWriter, SaveStep::CopyAccessList, EOPNOTSUPP, 0644, true},
        // A named user and a named group kept out, who would otherwise fall
        // back on the group's and others' reading.
        Refused{"AccessListThatKeepsSomeoneOut", 0644,
                "u::rw-,u:4242:---,g::r--,g:4343:r--,m::r--,o::r--", SaveStep::CopyAccessList,
                EOPNOTSUPP, 0600, true},
        Refused{"AccessListWithANamedGroup", 0644, "u::rw-,g::r--,g:4343:---,m::r--,o::r--",
                SaveStep::CopyAccessList, ENOTSUP, 0640, true},
        // A file system without owners (a FAT driver): the new file has
        // what it should, nothing is set.
        Refused{"OwnerWhereNoneIsNeeded", 0600, "", SaveStep::CopyOwner, ENOSYS, 0600, false},
        Refused{"ModeWhereNoneIsNeeded", 0600, "", SaveStep::CopyMode, ENOSYS, 0600, false},
        // One without modes that gave the new file fewer rights than the
        // pet: the group's writing, which a new file never starts with.
        Refused{"NarrowerMode", 0664, "", SaveStep::CopyMode, ENOTSUP, 0644, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptMetadata, ARefusedAttributeLeavesTheOthers) {
  SKIP_UNLESS_SET(SetAttribute(path_, "user.first", "1"), "user attributes");
  ASSERT_EQ(SetAttribute(path_, "user.second", "2"), 0);
  int runs = 0;
  {
    StepHook hook(
        [&](SaveStep step) { return step == SaveStep::CopyAttributes && runs++ == 0 ? E2BIG : 0; });
    Rescue(path_);
  }
  EXPECT_EQ(runs, 2);
  // llistxattr's order decides which one went.
  const bool first = Attribute(path_, "user.first").has_value();
  const bool second = Attribute(path_, "user.second").has_value();
  EXPECT_NE(first, second);
}

// The new file may have an attribute before it is copied (a security
// label the system gives it): set only where its value is not the pet's.
struct Present {
  const char* name;
  std::string value;  // what the new file has before the copy
  bool set;
};

void PrintTo(const Present& present, std::ostream* out) { *out << present.name; }

class PresentAttribute : public KeptMetadata, public testing::WithParamInterface<Present> {};

TEST_P(PresentAttribute, IsSetOnlyWhereItDiffers) {
  const Present& present = GetParam();
  SKIP_UNLESS_SET(SetAttribute(path_, "user.DOSATTRIB", "0x22"), "user attributes");
  const std::string temporary = dir_.File(".Whiskers.pet~pellorin-save");
  int runs = 0;
  {
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::WriteBlock && runs == 0) {
        ++runs;
        return SetAttribute(temporary, "user.DOSATTRIB", present.value);
      }
      if (step == SaveStep::CopyAttributes) ++runs;
      return 0;
    });
    Rescue(path_);
  }
  EXPECT_EQ(runs - 1, present.set ? 1 : 0);
  EXPECT_EQ(Attribute(path_, "user.DOSATTRIB"), "0x22");
  EXPECT_EQ(ReadFile(path_), NewPet());
}

INSTANTIATE_TEST_SUITE_P(Values, PresentAttribute,
                         testing::Values(Present{"ThePets", "0x22", false},
                                         Present{"Another", "0x20", true},
                                         Present{"ThePetsAndMore", "0x220", true},
                                         Present{"APartOfThePets", "0x2", true},
                                         Present{"Empty", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A real failure to set a piece fails the save, and changes nothing.
struct Failed {
  const char* name;
  bool withAccessList;  // which sets the mode bits as well
  SaveStep step;
  int error;
  const char* action;
};

void PrintTo(const Failed& failed, std::ostream* out) { *out << failed.name; }

class FailedPiece : public KeptMetadata, public testing::WithParamInterface<Failed> {};

TEST_P(FailedPiece, LeavesTheOldPetAndNoTemporary) {
  const Failed& failed = GetParam();
  SKIP_UNLESS_SET(SetAttribute(path_, "user.DOSATTRIB", "0x22"), "user attributes");
  // Group writing, which a new file never starts with: the mode is set.
  Chmod(0664);
  if (failed.withAccessList) {
    SKIP_UNLESS_SET(SetList(path_, NamedWriter), "access lists");
  }
  const std::optional<int> flags = FlagsOf(path_);
  if (failed.step == SaveStep::CopyFlags) {
    SKIP_UNLESS_SET(flags ? SetFlags(path_, *flags | FS_NODUMP_FL) : ENOTTY, "chattr flags");
  }
  if (failed.step == SaveStep::CopyOwner) {
    // The new file is the rescuer's: only root may give it the pet's owner.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the pet another owner";
    ASSERT_EQ(::chown(path_.c_str(), 4001, 4001), 0);
  }
  pet::LoadPet(path_);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  const Bytes old = ReadFile(path_);
  const std::string temporary = dir_.File(".Whiskers.pet~pellorin-save");
  {
    StepHook hook([&](SaveStep step) {
      if (step != failed.step) return 0;
      // A file system without modes that gives every file all of them.
      if (failed.error == ENOSYS) ::chmod(temporary.c_str(), 0666);
      return failed.error;
    });
    try {
      pet::SavePet(path_);
      ADD_FAILURE() << "the save did not fail";
    } catch (const pet::PetFileError& failure) {
      EXPECT_EQ(std::string(failure.what()), path_ + ": cannot " + failed.action + ": " +
                                                 std::strerror(failed.error) + " (error " +
                                                 std::to_string(failed.error) + ")");
    }
  }
  EXPECT_EQ(ReadFile(path_), old);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, FailedPiece,
    testing::Values(
        Failed{"Owner", false, SaveStep::CopyOwner, EIO, "give the new pet file its owner"},
        Failed{"Attributes", true, SaveStep::CopyAttributes, EIO,
               "give the new pet file its extended attributes"},
        Failed{"AccessList", true, SaveStep::CopyAccessList, EIO,
               "give the new pet file its access list"},
        Failed{"Mode", false, SaveStep::CopyMode, EIO, "give the new pet file its permissions"},
        // Every file 0666 and no way to change it: wider than the pet.
        Failed{"WiderModeThatCannotBeSet", false, SaveStep::CopyMode, ENOSYS,
               "give the new pet file its permissions"},
        Failed{"Flags", true, SaveStep::CopyFlags, EIO, "give the new pet file its flags"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another user's rescue of a pet they share with its owner: through the
// pet's group, through an access list, or as others. The new file is the
// rescuer's; whoever could read or write the pet before still can, and
// nobody more.
constexpr uid_t Owner = 4001, Rescuer = 4002, Member = 4003, Stranger = 4004;
constexpr gid_t Shared = 4100, RescuersOwn = 4200, OwnersOwn = 4300;

struct User {
  uid_t id;
  gid_t group;
  bool inShared;
};

// Runs body as user in a child process; exit status 3 when it cannot.
int As(const User& user, const std::function<void()>& body) {
  return InChild([&] {
    const gid_t groups[] = {Shared};
    if (::setgroups(user.inShared ? 1 : 0, groups) != 0 || ::setgid(user.group) != 0 ||
        ::setuid(user.id) != 0) {
      ::_exit(3);
    }
    body();
  });
}

// What user may do with the file at path: read 4, write 2.
int RightsOf(const User& user, const std::string& path) {
  const int status = As(user, [&] {
    int rights = 0;
    for (const auto& [flags, bit] : {std::pair{O_RDONLY, 4}, {O_WRONLY, 2}}) {
      const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
      if (descriptor >= 0) rights |= bit;
      if (descriptor >= 0) ::close(descriptor);
    }
    ::_exit(16 + rights);
  });
  return WIFEXITED(status) && WEXITSTATUS(status) >= 16 ? WEXITSTATUS(status) - 16 : -1;
}

struct Sharing {
  const char* name;
  std::uint32_t petMode;
  std::string petList;  // the pet's access list, if any
  bool ownerInShared;
  bool rescuerInShared;
  std::uint32_t folderMode;  // the folder is the owner's, in the group Shared
  std::string folderList;    // the folder's access list, if any
};

void PrintTo(const Sharing& sharing, std::ostream* out) { *out << sharing.name; }

// The rescuer (4002) may write pet and folder through an access list alone.
const std::string RescuerMayWrite = "u::rw-,u:4002:rw-,g::rw-,m::rw-,o::---";
const std::string RescuerMayWrite0664 = "u::rw-,u:4002:rw-,g::rw-,m::rw-,o::r--";
const std::string FolderForRescuer = "u::rwx,u:4002:rwx,g::rwx,m::rwx,o::---";

class SharedPet : public testing::TestWithParam<Sharing> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the pet's owner and other users";
    const Sharing& sharing = GetParam();
    ASSERT_EQ(::chown(folder_.c_str(), Owner, Shared), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), sharing.folderMode), 0);
    if (!sharing.folderList.empty()) {
      SKIP_UNLESS_SET(SetList(folder_.string(), sharing.folderList), "access lists");
    }
    WriteFile(path_, OldPet());
    ASSERT_EQ(::chown(path_.c_str(), Owner, Shared), 0);
    ASSERT_EQ(::chmod(path_.c_str(), sharing.petMode), 0);
    if (!sharing.petList.empty()) {
      SKIP_UNLESS_SET(SetList(path_, sharing.petList), "access lists");
    }
    users_ = {{Owner, OwnersOwn, sharing.ownerInShared},
              {Member, Shared, true},
              {Rescuer, RescuersOwn, sharing.rescuerInShared},
              {Stranger, Stranger, false}};
    for (const User& user : users_) before_.push_back(RightsOf(user, path_));
  }

  std::vector<int> RightsNow() const {
    std::vector<int> rights;
    for (const User& user : users_) rights.push_back(RightsOf(user, path_));
    return rights;
  }

  TempDir dir_;
  const fs::path folder_ = [this] {
    fs::create_directory(dir_.Path() / "shared");
    return dir_.Path() / "shared";
  }();
  const std::string path_ = (folder_ / "Whiskers.pet").string();
  std::vector<User> users_;
  std::vector<int> before_;
};

TEST_P(SharedPet, LeavesEveryoneTheRightsTheyHadAndNoMore) {
  // The new file gives the owner their rights back through its access list.
  SKIP_UNLESS_SET(AccessListsOn(path_), "access lists");
  const int rescued = As(users_[2], [&] { Rescue(path_); });
  ASSERT_TRUE(WIFEXITED(rescued));
  ASSERT_EQ(WEXITSTATUS(rescued), 0) << "1: the rescue failed, 3: cannot switch user";

  EXPECT_EQ(ReadFile(path_), NewPet());
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, Rescuer);
  // Owner, group member, rescuer, stranger: read 4, write 2.
  EXPECT_EQ(RightsNow(), before_);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Where the new file could not give the owner their rights back, nothing is
// written, and the message names the owner.
TEST_P(SharedPet, IsRefusedWhereTheFileSystemCannotGiveTheOwnerTheirRights) {
  const Bytes runaway = ReadFile(path_);
  const std::string said = dir_.File("said");
  WriteFile(said, {});
  ASSERT_EQ(::chmod(said.c_str(), 0666), 0);
  const int refused = As(users_[2], [&] {
    StepHook hook([](SaveStep step) { return step == SaveStep::CheckAccessLists ? ENOTSUP : 0; });
    try {
      Rescue(path_);
    } catch (const pet::PetFileError& refusal) {
      WriteFile(said, Bytes(refusal.what(), refusal.what() + std::strlen(refusal.what())));
      ::_exit(4);
    }
  });
  ASSERT_TRUE(WIFEXITED(refused));
  ASSERT_EQ(WEXITSTATUS(refused), 4) << "0: rescued anyway, 3: cannot switch user";
  const Bytes message = ReadFile(said);
  EXPECT_EQ(std::string(message.begin(), message.end()),
            path_ +
                ": the pet file belongs to user 4001, and a rescue by you would take it from them "
                "or its group: the new file would be yours, and this file system has no access "
                "lists to give them their rights back; rescue it as user 4001");
  EXPECT_EQ(ReadFile(path_), runaway);
  EXPECT_EQ(RightsNow(), before_);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rescuers, SharedPet,
    testing::Values(
        // A member of the pet's group; the owner is one too, or is not.
        Sharing{"GroupMember", 0660, "", true, true, 0770, ""},
        Sharing{"GroupMemberWhoseOwnerIsNotInTheGroup", 0660, "", false, true, 0770, ""},
        // Neither the owner nor in the group: pet and folder name the
        // rescuer in their access lists.
        Sharing{"NamedInTheAccessList", 0660, RescuerMayWrite, true, false, 0770, FolderForRescuer},
        Sharing{"NamedInTheAccessListOfA0664Pet", 0664, RescuerMayWrite0664, false, false, 0770,
                FolderForRescuer},
        // One of the others, who may write; the group had less.
        Sharing{"OutsiderWhereTheGroupMayOnlyRead", 0646, "", true, false, 0777, ""},
        // The same, the group and a named user (the member) writing in the
        // list but held to reading by its mask.
        Sharing{"OutsiderWhereTheMaskHoldsTheGroupToReading", 0646,
                "u::rw-,u:4003:rw-,g::rw-,m::r--,o::rw-", true, false, 0777, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A pet its rescuer may read but not write stays its owner's, untouched,
// even in a folder where the rescuer may create files.
TEST(AnotherUsersPet, ThatTheRescuerMayNotWriteIsRefusedAndKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the pet's owner and another user";
  TempDir dir;
  const fs::path folder = dir.Path() / "open";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string path = (folder / "Whiskers.pet").string();
  const Bytes runaway = OldPet();
  WriteFile(path, runaway);
  ASSERT_EQ(::chown(path.c_str(), Owner, Owner), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

  const int rescued = InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(Rescuer) != 0 || ::setuid(Rescuer) != 0) {
      ::_exit(3);
    }
    try {
      Rescue(path);
    } catch (const pet::PetFileError& refusal) {
      const std::string expected =
          path +
          ": you may not write to the pet file, so it cannot be replaced; rescue it as a "
          "user who may, or allow writing to it, and try again";
      ::_exit(refusal.what() == expected ? 4 : 5);
    }
  });
  ASSERT_TRUE(WIFEXITED(rescued));
  EXPECT_EQ(WEXITSTATUS(rescued), 4) << "0: rescued anyway, 3: cannot switch user, 5: other text";
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, Owner);
  EXPECT_EQ(ReadFile(path), runaway);
  // No leftover beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace

// The pet file core's load and save where POSIX permissions, links and
// file-size limits come in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "pet/file_handle.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"
#include "tests/pet/load_refuses.h"
#include "tests/test_files.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Any stats will do here; the runaway's are at hand.
const StatValues SomeStats = Runaway;

// Tests rebuild the expected bytes with a fresh MakePet of the same size, so the size passed here
// must match theirs.
std::string WithBytes(const TempDir& dir, std::size_t size) {
  const std::string path = dir.File("pet.pet");
  WriteFile(path, MakePet(size, SomeStats));
  return path;
}

// Permissions that forbid the rescue's writing, refused at the load.
INSTANTIATE_TEST_SUITE_P(
    Permissions, LoadRefuses,
    testing::Values(
        HostileInput{"MarkedReadOnly",
                     [](const TempDir& d) {
                       const std::string path = WithBytes(d, 3500);
                       fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
                       return path;
                     },
                     std::errc::permission_denied,
                     "the pet file is marked read-only; allow writing to it and try again"},
        HostileInput{"InAFolderThatMayNotBeWritten",
                     [](const TempDir& d) {
                       const std::string path = WithBytes(d, 3500);
                       // The folder can still be listed and entered and the file itself stays
                       // writable, so the only thing barred is creating or renaming entries in it.
                       fs::permissions(d.Path(), fs::perms::owner_read | fs::perms::owner_exec);
                       return path;
                     },
                     std::errc::permission_denied,
                     "the pet file's folder does not allow writing, so the pet file cannot be "
                     "replaced; allow writing to the folder and try again"}),
    [](const auto& info) { return std::string(info.param.name); });

// Owner read and write plus group read must come through the save, which puts a new file in the
// old one's place.
TEST(SavePet, KeepsThePermissionBitsOfThePetFile) {
  TempDir dir;
  const std::string path = WithBytes(dir, 3500);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  pet::LoadPet(path);
  pet::SavePet(path);
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(SavePet, RewritesTheFileALinkPointsToAndKeepsTheLink) {
  TempDir dir;
  // The target gets a folder of its own, apart from the link, so the listing at the end looks
  // where the target lives.
  fs::create_directory(dir.Path() / "real");
  const std::string target = dir.File("real/pet.pet");
  WriteFile(target, MakePet(3500, SomeStats));
  const std::string link = dir.File("link.pet");
  fs::create_symlink(target, link);

  pet::LoadPet(link);
  const std::int32_t energy = pet::StatTable[pet::Energy].Offset;
  // Flipping all the bits of one byte makes the saved file differ from the one loaded, which
  // proves the save reached the target.
  pet::PetImage.Data[energy] ^= 0xFF;
  pet::SavePet(link);

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target)[energy],
            static_cast<std::uint8_t>(MakePet(3500, SomeStats)[energy] ^ 0xFF));
  EXPECT_EQ(fs::directory_iterator(dir.Path() / "real")->path().filename(), "pet.pet");
}

TEST(SavePet, RefusesAFileMarkedReadOnlySinceTheLoad) {
  TempDir dir;
  const std::string path = WithBytes(dir, 3500);
  pet::LoadPet(path);
  pet::PetImage.Data[100] ^= 0xFF;
  // The bits change only after the load has succeeded, so the refusal must come from the save's
  // own check; the changed byte 100 would show up in the file if it were written.
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_THROW(pet::SavePet(path), pet::PetFileError);
  EXPECT_EQ(ReadFile(path), MakePet(3500, SomeStats));
}

// A file-size limit makes the system accept a block only in part, as a full
// disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that the save can report.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_;
};

class SaveCutShort : public testing::TestWithParam<rlim_t> {};

TEST_P(SaveCutShort, LeavesThePetFileAsItWasAndNoTemporaryFile) {
  TempDir dir;
  // With blocks of 4000 bytes, 5500 bytes make one full block and a last one of 1500; the byte
  // changed below lies in the last.
  const std::string path = WithBytes(dir, 5500);
  pet::LoadPet(path);
  pet::PetImage.Data[5000] ^= 0xFF;
  {
    // The limit holds for the whole process, so this scope ends it before the results are checked.
    FileSizeLimit limit(GetParam());
    EXPECT_THROW(pet::SavePet(path), pet::PetFileError);
  }
  EXPECT_EQ(ReadFile(path), MakePet(5500, SomeStats));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pet.pet"});
}

// In the first block, between blocks, and in the last block.
INSTANTIATE_TEST_SUITE_P(Limits, SaveCutShort, testing::Values(1000, 4000, 5499));

}  // namespace

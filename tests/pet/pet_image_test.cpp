#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "pet/pet_error.h"
#include "pet/pet_file.h"
#include "pet/pet_image.h"
#include "tests/test_files.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Any stats will do here; the runaway's are at hand.
const StatValues SomeStats = Runaway;

bool ImageHolds(const Bytes& bytes) {
  return pet::PetImage.Size == static_cast<std::int32_t>(bytes.size()) &&
         std::memcmp(pet::PetImage.Data, bytes.data(), bytes.size()) == 0;
}

// Sizes around the block size and the limits: the last block may be full,
// partial or absent, and the image may be full.
class RoundTrip : public testing::TestWithParam<std::size_t> {};

TEST_P(RoundTrip, LoadsEveryByteAndSavesTheFileBackUnchanged) {
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  const Bytes original = MakePet(GetParam(), SomeStats);
  WriteFile(path, original);

  pet::LoadPet(path);
  EXPECT_TRUE(ImageHolds(original));

  pet::SavePet(path);
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pet.pet"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip,
                         testing::Values(pet::MinimumPetSize, 3500, 3999, 4000, 4001, 6000,
                                         pet::ImageCapacity - 1, pet::ImageCapacity));

TEST(LoadPet, LeavesImagePositionsPastTheNewSizeAsTheyWere) {
  TempDir dir;
  const Bytes longer = MakePet(5000, SomeStats);
  WriteFile(dir.File("long.pet"), longer);
  WriteFile(dir.File("short.pet"), Bytes(3400, 0xAB));

  pet::LoadPet(dir.File("long.pet"));
  pet::LoadPet(dir.File("short.pet"));

  EXPECT_EQ(pet::PetImage.Size, 3400);
  EXPECT_EQ(pet::PetImage.Data[3399], 0xAB);
  EXPECT_EQ(pet::PetImage.Data[3400], longer[3400]);
}

struct Refused {
  const char* name;
  std::function<std::string(const TempDir&)> makePath;
  std::errc code;
  const char* mentions;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class LoadRefuses : public testing::TestWithParam<Refused> {};

TEST_P(LoadRefuses, WithTheFileAndTheProblemNamed) {
  TempDir dir;
  const std::string path = GetParam().makePath(dir);
  // A marker in the image shows whether anything was copied.
  pet::PetImage.Data[0] = 0x5A;
  try {
    pet::LoadPet(path);
    FAIL() << "loaded " << path;
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(failure.code(), std::make_error_code(GetParam().code));
    const std::string description = failure.what();
    EXPECT_EQ(description.rfind(path + ": ", 0), 0u) << description;
    EXPECT_NE(description.find(GetParam().mentions), std::string::npos) << description;
  }
  EXPECT_EQ(pet::PetImage.Data[0], 0x5A);
  EXPECT_FALSE(pet::PetFile.IsOpen());
}

std::string WithBytes(const TempDir& dir, std::size_t size) {
  const std::string path = dir.File("pet.pet");
  WriteFile(path, MakePet(size, SomeStats));
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, LoadRefuses,
    testing::Values(
        Refused{"Missing", [](const TempDir& d) { return d.File("gone.pet"); },
                std::errc::no_such_file_or_directory, "No such file or directory (error 2)"},
        Refused{"Empty", [](const TempDir& d) { return WithBytes(d, 0); },
                std::errc::invalid_argument, "is empty, not a pet file"},
        Refused{"OneByteShortOfTheStats",
                [](const TempDir& d) { return WithBytes(d, pet::MinimumPetSize - 1); },
                std::errc::invalid_argument, "too short to be a pet file (3331 bytes"},
        Refused{"OneBytePastTheCapacity",
                [](const TempDir& d) { return WithBytes(d, pet::ImageCapacity + 1); },
                std::errc::file_too_large, "2000001 bytes; the limit is 2000000"},
        Refused{"Folder", [](const TempDir& d) { return d.Path().string(); },
                std::errc::is_a_directory, "is a folder"},
        Refused{"Pipe",
                [](const TempDir& d) {
                  const std::string path = d.File("pipe.pet");
                  ::mkfifo(path.c_str(), 0644);
                  return path;
                },
                std::errc::invalid_argument, "device, pipe or socket"},
        Refused{"Device", [](const TempDir&) { return std::string("/dev/null"); },
                std::errc::invalid_argument, "device, pipe or socket"},
        Refused{"MarkedReadOnly",
                [](const TempDir& d) {
                  const std::string path = WithBytes(d, 3500);
                  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
                  return path;
                },
                std::errc::permission_denied, "marked read-only"},
        Refused{"InAFolderThatMayNotBeWritten",
                [](const TempDir& d) {
                  const std::string path = WithBytes(d, 3500);
                  fs::permissions(d.Path(), fs::perms::owner_read | fs::perms::owner_exec);
                  return path;
                },
                std::errc::permission_denied, "the pet file's folder does not allow writing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadPet, ReadsAReadOnlyFileWhenAskedOnlyToRead) {
  TempDir dir;
  const std::string path = WithBytes(dir, 3500);
  fs::permissions(path, fs::perms::owner_read);
  pet::LoadPet(path, pet::LoadFor::Reading);
  EXPECT_TRUE(ImageHolds(MakePet(3500, SomeStats)));
}

// The save replaces a pet file; it never makes one where there is none.
TEST(SavePet, RefusesAPathWithNoPetFile) {
  TempDir dir;
  const std::string path = dir.File("gone.pet");
  pet::PetImage.Size = 3500;
  try {
    pet::SavePet(path);
    FAIL() << "saved " << path;
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(std::string(failure.what()),
              path + ": cannot open the pet file: No such file or directory (error 2)");
  }
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(SavePet, WritesAnEmptyImageAsAnEmptyFile) {
  TempDir dir;
  const std::string path = WithBytes(dir, 3500);
  pet::PetImage.Size = 0;
  pet::SavePet(path);
  EXPECT_TRUE(ReadFile(path).empty());
}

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
  fs::create_directory(dir.Path() / "real");
  const std::string target = dir.File("real/pet.pet");
  WriteFile(target, MakePet(3500, SomeStats));
  const std::string link = dir.File("link.pet");
  fs::create_symlink(target, link);

  pet::LoadPet(link);
  pet::PetImage.Data[100] ^= 0xFF;
  pet::SavePet(link);

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target)[100], static_cast<std::uint8_t>(MakePet(3500, SomeStats)[100] ^ 0xFF));
  EXPECT_EQ(fs::directory_iterator(dir.Path() / "real")->path().filename(), "pet.pet");
}

TEST(SavePet, RefusesAFileMarkedReadOnlySinceTheLoad) {
  TempDir dir;
  const std::string path = WithBytes(dir, 3500);
  pet::LoadPet(path);
  pet::PetImage.Data[100] ^= 0xFF;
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
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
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
  const std::string path = WithBytes(dir, 5500);
  pet::LoadPet(path);
  pet::PetImage.Data[5000] ^= 0xFF;
  {
    FileSizeLimit limit(GetParam());
    EXPECT_THROW(pet::SavePet(path), pet::PetFileError);
  }
  EXPECT_EQ(ReadFile(path), MakePet(5500, SomeStats));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pet.pet"});
}

// In the first block, between blocks, and in the last block.
INSTANTIATE_TEST_SUITE_P(Limits, SaveCutShort, testing::Values(1000, 4000, 5499));

}  // namespace

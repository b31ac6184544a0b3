// The pet file core's load and save on every system: round trips, and the
// inputs it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "pet/file_handle.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"
#include "tests/hostile_inputs.h"
#include "tests/pet/load_refuses.h"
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

// Writes bytes as name in a fresh folder, rescues the pet there and hands
// back what the rescue wrote; a rescue that leaves neglect ends the test.
void RescueOnDisk(const Bytes& bytes, const std::string& name, Bytes& written) {
  TempDir dir;
  const std::string path = dir.File(name);
  WriteFile(path, bytes);

  pet::LoadPet(path);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  pet::SavePet(path);
  written = ReadFile(path);
}

// The committed runaway and its rescue, byte for byte: the rescued fixture
// is also what the Windows test script expects of the programs there.
TEST(Rescue, TurnsTheRunawayFixtureIntoTheRescuedFixture) {
  const Bytes runaway = ReadFile(Fixture("runaway.pet"));
  const Bytes rescued = ReadFile(Fixture("runaway-rescued.pet"));
  ASSERT_EQ(StatsOf(runaway), Runaway);
  ASSERT_EQ(StatsOf(rescued), RunawayRescued);
  Bytes written;
  RescueOnDisk(runaway, "Whiskers.pet", written);
  EXPECT_EQ(written, rescued);
}

// The committed pet laid out as the game writes it, with every target full:
// the rescue drops its neglect and writes both checksums anew, as the
// committed rescued pet (worked out apart) holds them.
TEST(Rescue, ClearsTheNeglectOfAFullPetTheGameChecksAndRewritesItsChecksums) {
  const Bytes full = ReadFile(Fixture("full.pet"));
  const Bytes rescued = ReadFile(Fixture("full-rescued.pet"));
  ASSERT_EQ(StatsOf(full), (StatValues{100, 100, 50, 3, 50, 0, 100, 80, 12}));
  ASSERT_EQ(StatsOf(rescued), (StatValues{100, 100, 50, 3, 50, 0, 100, 0, 12}));
  ASSERT_TRUE(GameChecksumsHold(full));
  ASSERT_TRUE(GameChecksumsHold(rescued));
  Bytes written;
  RescueOnDisk(full, "Full.pet", written);
  EXPECT_EQ(written, rescued);
}

// The command's rescue takes the checksums' walk its load made instead of
// walking the pet again: it must come to the bytes RedistributeNeglect
// does, whichever kind of pet was loaded before.
TEST(Rescue, OfTheLoadedPetComesToTheBytesOfRedistributeNeglect) {
  constexpr StatValues FullTargets{100, 100, 50, 3, 50, 0, 100, 80, 12};
  Bytes markerBetweenTheStats = MakePet(4000, Runaway);
  const std::string_view pictureMarker("PFMAGICPETZIII\0", 15);
  std::copy(pictureMarker.begin(), pictureMarker.end(), markerBetweenTheStats.begin() + 3308);
  const std::pair<const char*, Bytes> pets[] = {
      {"game.pet", MakeGamePet(4000, FullTargets)},
      {"unknown.pet", MakePet(4000, FullTargets)},
      {"marker.pet", markerBetweenTheStats},
  };
  TempDir dir;
  for (const auto& [name, pet] : pets) WriteFile(dir.File(name), pet);
  for (const auto& [firstName, first] : pets) {
    for (const auto& [name, pet] : pets) {
      SCOPED_TRACE(std::string(name) + ", loaded after " + firstName);
      pet::LoadPet(dir.File(firstName));
      pet::LoadPet(dir.File(name));
      const pet::RescueResult loaded = pet::RedistributeNeglectOfLoadedPet();
      const Bytes rescued(pet::PetImage.Data, pet::PetImage.Data + pet::PetImage.Size);

      std::memcpy(pet::PetImage.Data, pet.data(), pet.size());
      const pet::RescueResult walked = pet::RedistributeNeglect();
      EXPECT_EQ(loaded.Outcome, walked.Outcome);
      EXPECT_EQ(loaded.Left, walked.Left);
      EXPECT_TRUE(ImageHolds(rescued));
    }
  }
}

// A pet the game refuses for its checksums is refused whatever it is loaded
// for, and left as it was.
struct DamagedCase {
  const char* name;
  std::size_t offset;  // the byte changed
  const char* problem;
};

class DamagedPet : public testing::TestWithParam<std::tuple<DamagedCase, pet::LoadFor>> {};

TEST_P(DamagedPet, IsRefusedWithTheChecksumNamedAndLeftAsItWas) {
  const auto& [damage, use] = GetParam();
  TempDir dir;
  const std::string path = dir.File("pet.pet");
  Bytes damaged = ReadFile(Fixture("full.pet"));
  damaged[damage.offset] ^= 0x01;
  WriteFile(path, damaged);
  try {
    pet::LoadPet(path, use);
    FAIL() << "loaded " << path;
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(failure.code(), std::errc::invalid_argument);
    EXPECT_EQ(std::string(failure.what()),
              path + ": is damaged: " + damage.problem +
                  ", so the game would refuse the pet as data corruption; the pet file was left "
                  "as it was (restore it from a backup)");
  }
  EXPECT_FALSE(pet::PetFile.IsOpen());
  EXPECT_EQ(ReadFile(path), damaged);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pet.pet"});
}

INSTANTIATE_TEST_SUITE_P(
    Checksums, DamagedPet,
    testing::Combine(
        testing::Values(DamagedCase{"Header", 100, "the checksum of its header does not match"},
                        DamagedCase{"Data", 2000, "the checksum of its data does not match"},
                        DamagedCase{"StoredDataSum", 798,
                                    "the checksums of its header and of its data do not match"}),
        testing::Values(pet::LoadFor::Reading, pet::LoadFor::Rewriting)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == pet::LoadFor::Reading ? "Read" : "Rewritten");
    });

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

TEST_P(LoadRefuses, WithTheFileAndTheProblemNamed) {
  TempDir dir;
  const std::string path = GetParam().prepare(dir);
  // A marker in the image shows whether anything was copied.
  pet::PetImage.Data[0] = 0x5A;
  try {
    pet::LoadPet(path);
    FAIL() << "loaded " << path;
  } catch (const pet::PetFileError& failure) {
    EXPECT_TRUE(failure.code() == GetParam().code) << failure.code().message();
    EXPECT_EQ(std::string(failure.what()), path + ": " + GetParam().problem);
  }
  EXPECT_EQ(pet::PetImage.Data[0], 0x5A);
  EXPECT_FALSE(pet::PetFile.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(BadInput, LoadRefuses, testing::ValuesIn(HostileInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

std::string WithBytes(const TempDir& dir, std::size_t size) {
  const std::string path = dir.File("pet.pet");
  WriteFile(path, MakePet(size, SomeStats));
  return path;
}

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
              path + ": cannot open the pet file: " +
                  pet::ErrorText(std::make_error_code(std::errc::no_such_file_or_directory)) +
                  " (error 2)");
  }
  EXPECT_TRUE(dir.Entries().empty());
}

// A LoadedPet names one load: once another pet is loaded, the record of the
// first can no longer write the second pet's bytes over the first file.
TEST(SavePet, RefusesTheRecordOfAnEarlierLoad) {
  TempDir dir;
  const std::string first = dir.File("first.pet");
  const std::string second = dir.File("second.pet");
  WriteFile(first, MakePet(3500, Runaway));
  StatValues other = Runaway;
  other[pet::Energy] = 7;
  WriteFile(second, MakePet(4100, other));
  const Bytes firstBefore = ReadFile(first);
  const Bytes secondBefore = ReadFile(second);

  const pet::LoadedPet ofFirst = pet::LoadPet(first);
  const pet::LoadedPet ofSecond = pet::LoadPet(second);
  ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  try {
    pet::SavePet(ofFirst);
    FAIL() << "saved over " << first;
  } catch (const pet::PetFileError& failure) {
    EXPECT_EQ(std::string(failure.what()),
              first + ": cannot be saved: another pet file was loaded after it (" + second +
                  "), so what is in memory is no longer this pet; nothing was written; load it "
                  "again to rescue it");
  }
  EXPECT_EQ(ReadFile(first), firstBefore);
  EXPECT_EQ(ReadFile(second), secondBefore);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"first.pet", "second.pet"}));
  // The other ends of a rescue refuse it too, and the later load's record
  // still saves its own pet.
  EXPECT_THROW(pet::CheckSaveCanStart(ofFirst), pet::PetFileError);
  EXPECT_THROW(pet::ClearAbandonedTemporary(ofFirst), pet::PetFileError);
  pet::SavePet(ofSecond);
  EXPECT_EQ(StatsOf(ReadFile(second))[pet::Neglect], 0);
  EXPECT_EQ(ReadFile(first), firstBefore);
}

TEST(SavePet, WritesAnEmptyImageAsAnEmptyFile) {
  TempDir dir;
  const std::string path = WithBytes(dir, 3500);
  pet::PetImage.Size = 0;
  pet::SavePet(path);
  EXPECT_TRUE(ReadFile(path).empty());
}

}  // namespace

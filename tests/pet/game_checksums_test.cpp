// The game's two checksums: which pet files Pellorin knows them in, how it
// counts them, and how it writes them, each checked against the rule worked
// out apart in the tests' helpers.
#include "pet/game_checksums.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/test_files.h"

namespace {

using namespace testing_support;

pet::GameChecksums Count(const Bytes& pet) {
  return pet::CountGameChecksums(pet.data(), static_cast<std::int32_t>(pet.size()));
}

void Put(Bytes& pet, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), pet.begin() + static_cast<std::ptrdiff_t>(at));
}

struct LayoutCase {
  const char* name;
  std::function<Bytes()> make;
  bool recognised;
};

void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, IsRecognisedOnlyWhereTheReaderWouldFindEveryMarkerPastTheStats) {
  const Bytes pet = GetParam().make();
  const pet::GameChecksums sums = Count(pet);
  EXPECT_EQ(sums.Recognised, GetParam().recognised);
  if (sums.Recognised) {
    EXPECT_EQ(sums.Markers.back(), static_cast<std::int32_t>(GamePetPayloadEnd));
    EXPECT_TRUE(sums.Verified());
  }
}

Bytes Changed(Bytes pet, std::size_t at, std::string_view text) {
  Put(pet, at, text);
  return pet;
}

const Bytes GamePet = MakeGamePet(4000, Runaway);
constexpr std::size_t S = GamePetSections;

INSTANTIATE_TEST_SUITE_P(
    Files, Layout,
    testing::Values(
        LayoutCase{"AsTheGameWritesIt", [] { return GamePet; }, true},
        LayoutCase{"VersionThree",
                   [] {
                     Bytes pet = Changed(GamePet, 792, "\x03");
                     SetGameChecksums(pet);
                     return pet;
                   },
                   true},
        LayoutCase{"PictureMarkerEndingTheFile",
                   [] { return MakeGamePet(GamePetPayloadEnd + 15, Runaway); }, true},
        LayoutCase{"OtherVersion", [] { return Changed(GamePet, 792, "\x01"); }, false},
        LayoutCase{"NoVersion", [] { return MakePet(4000, Runaway); }, false},
        LayoutCase{"NoMarkerAfterTheHeader", [] { return Changed(GamePet, 816, "q"); }, false},
        LayoutCase{"NoPictureMarker", [] { return Changed(GamePet, GamePetPayloadEnd, "X"); },
                   false},
        LayoutCase{"PictureMarkerCutOffByTheEnd",
                   [] {
                     Bytes pet = MakeGamePet(4000, Runaway);
                     pet.resize(GamePetPayloadEnd + 14);
                     return pet;
                   },
                   false},
        // The reader looks for the genome's end one byte past its start, so
        // a marker right there ends nothing.
        LayoutCase{"EmptyGenome",
                   [] {
                     Bytes pet = Changed(GamePet, S + 137, "PfMaGiCpEtZIII");
                     pet[S + 151] = 0;
                     Put(pet, S + 160, "--");
                     return pet;
                   },
                   false},
        LayoutCase{"SectionsBeforeTheStats", [] { return MakeGamePet(4000, Runaway, 900); }, false},
        LayoutCase{"TooShortForTheFirstMarker",
                   [] { return Bytes(GamePet.begin(), GamePet.begin() + 830); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChecksumCase {
  const char* name;
  std::size_t offset;  // the byte changed
  bool payloadMatches;
  bool headerMatches;
};

void PrintTo(const ChecksumCase& checksum, std::ostream* out) { *out << checksum.name; }

class StoredChecksums : public testing::TestWithParam<ChecksumCase> {};

TEST_P(StoredChecksums, MatchOnlyTheBytesTheyCover) {
  Bytes pet = GamePet;
  pet[GetParam().offset] ^= 0x01;
  const pet::GameChecksums sums = Count(pet);
  ASSERT_TRUE(sums.Recognised);
  EXPECT_EQ(sums.PayloadMatches(), GetParam().payloadMatches);
  EXPECT_EQ(sums.HeaderMatches(), GetParam().headerMatches);
  EXPECT_EQ(sums.Verified(), GameChecksumsHold(pet));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoredChecksums,
    testing::Values(ChecksumCase{"FirstHeaderByte", 0, true, false},
                    ChecksumCase{"VersionsId", 815, true, false},
                    ChecksumCase{"StoredHeaderSum", 797, true, false},
                    ChecksumCase{"StoredPayloadSum", 798, false, false},
                    ChecksumCase{"FirstSection", 833, false, true},
                    ChecksumCase{"AStat", 3299, false, true},
                    ChecksumCase{"SpacerAfterTheAdultsText", S + 42, false, true},
                    ChecksumCase{"LastPayloadByte", GamePetPayloadEnd - 1, false, true},
                    ChecksumCase{"FirstPictureByte", GamePetPayloadEnd + 15, true, true},
                    ChecksumCase{"Picture", 3999, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteGameChecksums, WritesBothSumsAsTheGameChecksThem) {
  Bytes pet = GamePet;
  pet[3327] = 0;
  pet[2000] = static_cast<std::uint8_t>(pet[2000] + 200);
  ASSERT_FALSE(GameChecksumsHold(pet));
  pet::WriteGameChecksums(pet.data(), Count(pet).PayloadSum);
  EXPECT_TRUE(GameChecksumsHold(pet));
  EXPECT_TRUE(Count(pet).Verified());
}

}  // namespace

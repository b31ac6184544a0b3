// The game's two checksums: which pet files Pellorin knows them in, how it
// counts them, and how it writes them, each checked against the rule worked
// out apart in the tests' helpers.
#include "pet/game_checksums.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/test_files.h"

namespace {

using namespace testing_support;

// Casts the size because the counting takes a 32-bit length; the files made here are a few
// thousand bytes at most.
pet::GameChecksums Count(const Bytes& pet) {
  return pet::CountGameChecksums(pet.data(), static_cast<std::int32_t>(pet.size()));
}

// Overwrites in place and never grows the pet, so the text has to fit between at and the end. A
// literal passed as text stops at its first NUL, which is why the cases set zero bytes by other
// means.
void Put(Bytes& pet, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), pet.begin() + static_cast<std::ptrdiff_t>(at));
}

// make runs inside the test, so each case works on a fresh file. A recognised case leaves missing
// out, because its note has to be empty.
struct LayoutCase {
  const char* name;
  std::function<Bytes()> make;
  bool recognised;
  // What the player's note says is not as the game writes it.
  std::string missing = "";
};

// GoogleTest picks this up to show a case by its name instead of dumping its bytes.
void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, IsRecognisedOnlyWhereTheReaderWouldFindEveryMarkerPastTheStats) {
  const Bytes pet = GetParam().make();
  const pet::GameChecksums sums = Count(pet);
  EXPECT_EQ(sums.Recognised, GetParam().recognised);
  EXPECT_EQ(pet::UncheckedChecksumsNote(sums),
            sums.Recognised ? ""
                            : "checksums not checked: " + GetParam().missing +
                                  "; the game may refuse this pet anyway");
  // The sums mean something only for a recognised pet. Its last marker has to be the one that ends
  // the payload, and the stored sums have to agree with the counted ones.
  if (sums.Recognised) {
    EXPECT_EQ(sums.Markers.back(), static_cast<std::int32_t>(GamePetPayloadEnd));
    EXPECT_TRUE(sums.Verified());
  }
}

// Takes the pet by value, so the shared GamePet stays as it was.
Bytes Changed(Bytes pet, std::size_t at, std::string_view text) {
  Put(pet, at, text);
  return pet;
}

const Bytes GamePet = MakeGamePet(4000, Runaway);
// Short for the offset where the sections start, from which the cases below place their cuts and
// changes.
constexpr std::size_t S = GamePetSections;

// The sizes sit right at the edges. "PFMAGICPETZIII" takes 14 bytes and its NUL one more, so a
// file ending at GamePetPayloadEnd + 15 is recognised and one ending at + 14 is not. Likewise
// "p.f.magicpetzIII" with its NUL fills offsets 816 to 832, so a file of 830 bytes cuts it short.
INSTANTIATE_TEST_SUITE_P(
    Files, Layout,
    testing::Values(
        LayoutCase{"AsTheGameWritesIt", [] { return GamePet; }, true},
        LayoutCase{"VersionThree",
                   [] {
                     // Only the lowest byte of the little-endian version changes, which turns
                     // 0x0ACB0002 into 0x0ACB0003. The sums are then set anew, because a
                     // recognised case also has to verify.
                     Bytes pet = Changed(GamePet, 792, "\x03");
                     SetGameChecksums(pet);
                     return pet;
                   },
                   true},
        LayoutCase{"PictureMarkerEndingTheFile",
                   [] { return MakeGamePet(GamePetPayloadEnd + 15, Runaway); }, true},
        LayoutCase{"OtherVersion", [] { return Changed(GamePet, 792, "\x01"); }, false,
                   "the version at offset 792 is 0x0ACB0001, not 0x0ACB0002 or 0x0ACB0003 as "
                   "the game writes"},
        LayoutCase{"NoVersion", [] { return MakePet(4000, Runaway); }, false,
                   "the version at offset 792 is 0xF2CDA883, not 0x0ACB0002 or 0x0ACB0003 as "
                   "the game writes"},
        LayoutCase{"NoMarkerAfterTheHeader", [] { return Changed(GamePet, 816, "q"); }, false,
                   "offset 816 does not hold \"p.f.magicpetzIII\" as the game writes"},
        LayoutCase{"NoPictureMarker", [] { return Changed(GamePet, GamePetPayloadEnd, "X"); },
                   false,
                   "no \"PFMAGICPETZIII\" ends the family tree as the game writes (the file may "
                   "be cut short)"},
        LayoutCase{"PictureMarkerCutOffByTheEnd",
                   [] {
                     Bytes pet = MakeGamePet(4000, Runaway);
                     pet.resize(GamePetPayloadEnd + 14);
                     return pet;
                   },
                   false,
                   "no \"PFMAGICPETZIII\" ends the family tree as the game writes (the file may "
                   "be cut short)"},
        LayoutCase{"CutInTheBytesAfterTheAdultsText",
                   [] {
                     Bytes pet = MakeGamePet(4000, Runaway);
                     // Keeps the byte at S + 42, which follows the text's NUL, and nothing after
                     // it. The cut at S + 40 further down loses the NUL itself.
                     pet.resize(S + 43);
                     return pet;
                   },
                   false, "the file ends right after the adult's text, where the game writes more"},
        // The reader looks for the genome's end one byte past its start, so
        // a marker right there ends nothing.
        LayoutCase{"EmptyGenome",
                   [] {
                     // The 14 letters fill S + 137 to S + 150 and the NUL goes to S + 151. The
                     // dashes at S + 160 then spoil the genome's usual end marker, so that the
                     // search cannot stop there instead.
                     Bytes pet = Changed(GamePet, S + 137, "PfMaGiCpEtZIII");
                     pet[S + 151] = 0;
                     Put(pet, S + 160, "--");
                     return pet;
                   },
                   false,
                   "no \"PfMaGiCpEtZIII\" ends the genome as the game writes (the file may be "
                   "cut short)"},
        LayoutCase{"CutInTheAdultsText",
                   [] { return Bytes(GamePet.begin(), GamePet.begin() + S + 40); }, false,
                   "no NUL byte ends the adult's text as the game writes (the file may be cut "
                   "short)"},
        LayoutCase{"SectionsBeforeTheStats", [] { return MakeGamePet(4000, Runaway, 900); }, false,
                   "\"PFMAGICPETZIII\", which the game writes after the stats, is at offset 1100"},
        LayoutCase{"TooShortForTheFirstMarker",
                   [] { return Bytes(GamePet.begin(), GamePet.begin() + 830); }, false,
                   "the file is too short for the game's header"},
        LayoutCase{"APictureRenamed",
                   [] {
                     Bytes png = MakePet(4000, Runaway);
                     Put(png, 0, "\x89PNG\r\n\x1a\n");
                     // Clears the version at 792 to 795, which MakePet would otherwise fill with
                     // 0xF2CDA883, as the NoVersion case shows.
                     std::fill(png.begin() + 790, png.begin() + 800, 0);
                     return png;
                   },
                   false,
                   "the version at offset 792 is 0x00000000, not 0x0ACB0002 or 0x0ACB0003 as "
                   "the game writes"}),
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
  // Flipping one bit makes sure the byte differs, whatever it held.
  pet[GetParam().offset] ^= 0x01;
  const pet::GameChecksums sums = Count(pet);
  // The offsets have to stay clear of the version and the markers, or the pet would not be
  // recognised and there would be no sums to compare.
  ASSERT_TRUE(sums.Recognised);
  EXPECT_EQ(sums.PayloadMatches(), GetParam().payloadMatches);
  EXPECT_EQ(sums.HeaderMatches(), GetParam().headerMatches);
  EXPECT_EQ(sums.Verified(), GameChecksumsHold(pet));
}

// The header sum also covers the stored payload sum, so a change at 798 breaks both, while one at
// 797, in the header sum itself, breaks only that. Stats lie in the payload, so changing one makes
// the payload sum stale. From GamePetPayloadEnd + 15 on, neither sum covers the picture.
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

// A recount after the stats changed finds what a whole walk finds: every
// marker where it was and the same sums, or, where the new stats make or
// break a marker, no longer the pet it was. The sections start at each
// place in turn from where the payload first runs past the stats to just
// past them, so that every marker and text ending meets every stat.
TEST(RecountGameChecksums, FindsWhatAWholeWalkFinds) {
  // Besides the rescued stats, the sets take the extremes and then zero one stat at a time, since
  // a zero byte can end a text early.
  std::vector<StatValues> changes{StatValues{}, RunawayRescued};
  changes.push_back(StatValues{255, 255, 255, 255, 255, 255, 255, 255, 255});
  for (std::size_t row = 0; row < Runaway.size(); ++row) {
    StatValues oneZero = Runaway;
    oneZero[row] = 0;
    changes.push_back(oneZero);
  }
  int kept = 0;
  int moved = 0;
  for (std::size_t sectionsAt = 3120; sectionsAt <= 3340; ++sectionsAt) {
    const Bytes before = MakeGamePet(4000, Runaway, sectionsAt);
    const pet::GameChecksums sums = Count(before);
    // A recount starts from the sums of a recognised pet, so placements that give none are passed
    // over.
    if (!sums.Recognised) continue;
    for (const StatValues& stats : changes) {
      Bytes after = before;
      std::vector<pet::ChangedByte> changed;
      for (std::size_t row = 0; row < stats.size(); ++row) {
        const auto offset = static_cast<std::size_t>(pet::StatTable[row].Offset);
        if (after[offset] == stats[row]) continue;
        // The list holds the old bytes and the pet the new ones, so the old byte has to be noted
        // before the next line overwrites it.
        changed.push_back({static_cast<std::int32_t>(offset), after[offset]});
        after[offset] = stats[row];
      }
      const pet::GameChecksums whole = Count(after);
      const pet::GameChecksums recount = pet::RecountGameChecksums(after.data(), sums, changed);
      // The recount has to give up even where a whole walk still recognises the pet but finds a
      // marker elsewhere.
      const bool markersStay = whole.Recognised && whole.Markers == sums.Markers;
      EXPECT_EQ(recount.Recognised, markersStay) << "sections at " << sectionsAt;
      if (!markersStay) {
        ++moved;
        continue;
      }
      ++kept;
      EXPECT_EQ(recount.Markers, whole.Markers) << "sections at " << sectionsAt;
      EXPECT_EQ(recount.PayloadSum, whole.PayloadSum) << "sections at " << sectionsAt;
      EXPECT_EQ(recount.HeaderSum, whole.HeaderSum) << "sections at " << sectionsAt;
    }
  }
  // Both ways out are met.
  EXPECT_GT(kept, 0);
  EXPECT_GT(moved, 0);
}

TEST(WriteGameChecksums, WritesBothSumsAsTheGameChecksThem) {
  Bytes pet = GamePet;
  pet[3327] = 0;
  // The sum wraps at 256, so a byte of 100 becomes 44; adding 200 always gives a different byte.
  pet[2000] = static_cast<std::uint8_t>(pet[2000] + 200);
  // Shows that the stored sums are stale first, so that the checks below can pass only through the
  // writing.
  ASSERT_FALSE(GameChecksumsHold(pet));
  // Passes the payload sum counted over the changed bytes, not the stored one. The header sum is
  // left to the call, since it depends on the payload sum being stored.
  pet::WriteGameChecksums(pet.data(), Count(pet).PayloadSum);
  // Checked by the helper's own rule and then by the counting under test, so that an error shared
  // by writing and counting would still show.
  EXPECT_TRUE(GameChecksumsHold(pet));
  EXPECT_TRUE(Count(pet).Verified());
}

}  // namespace

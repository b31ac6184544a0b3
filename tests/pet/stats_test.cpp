/*
 * Checks how neglect is shared out among the other stats, and how the stats are listed, on the pet
 * image in memory without touching a file. A test puts a made pet or bare stats into the global
 * pet::PetImage, runs the rescue or the listing, and compares the result and the image with what
 * it expects. The image outlives each test, so a test must set it up before the call. Pets in the
 * game's layout must end with valid checksums, while pets of unknown layout must keep their byte
 * sum or stay untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/stat_table.h"
#include "tests/test_files.h"

namespace {

using testing_support::StatValues;

// Sets one byte for each row of StatTable, so the values must stand in the table's row order. The
// image's size and its other bytes stay as an earlier test left them.
void PutStats(const StatValues& stats) {
  for (std::size_t row = 0; row < stats.size(); ++row) {
    pet::PetImage.Data[pet::StatTable[row].Offset] = stats[row];
  }
}

// Reads the stats back through the same offsets PutStats writes to, in the same row order.
StatValues TakeStats() {
  StatValues stats{};
  for (std::size_t row = 0; row < stats.size(); ++row) {
    stats[row] = pet::PetImage.Data[pet::StatTable[row].Offset];
  }
  return stats;
}

using Outcome = pet::RescueOutcome;
using testing_support::Bytes;

// The copy does not check the size, so a pet must fit the image's capacity. Bytes past the new
// size keep their old values, which is why comparisons go through ImageBytes, which stops at Size.
void UseImage(const Bytes& pet) {
  std::copy(pet.begin(), pet.end(), pet::PetImage.Data);
  pet::PetImage.Size = static_cast<std::int32_t>(pet.size());
}

Bytes ImageBytes() { return Bytes(pet::PetImage.Data, pet::PetImage.Data + pet::PetImage.Size); }

// The targets come from the rescue's own list, with neglect added as the source of the points.
// Sickness, fleas and age are not among them, so a change to one of those fails the test.
bool IsRescueByte(std::size_t offset) {
  for (const pet::StatRow row : pet::RescueTargets) {
    if (offset == static_cast<std::size_t>(pet::StatTable[row].Offset)) return true;
  }
  return offset == static_cast<std::size_t>(pet::StatTable[pet::Neglect].Offset);
}

// The four bytes 796 to 799 are where a known pet's checksums may change. They are kept apart from
// IsRescueByte because a pet of unknown layout must not have them rewritten.
bool IsChecksumByte(std::size_t offset) { return offset >= 796 && offset < 800; }

// Every byte but those a rescue may change is as it was.
void ExpectOnlyChanged(const Bytes& before, const Bytes& after,
                       bool (*mayChange)(std::size_t offset)) {
  // A shorter result would make the loop read past its end, so a difference in size stops the
  // comparison here.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!mayChange(i)) {
      EXPECT_EQ(after[i], before[i]) << "offset " << i;
    }
  }
}

// One rescue, on a pet whose checksums Pellorin knows ("known": laid out as
// the game writes it, checksums right) and on one whose layout it does not
// know ("unknown"): where no target has room, the first drops the rest and
// rewrites its checksums; the second keeps the rest in neglect.
struct Redistribution {
  // Serves both as the suffix of the test's name and as the text PrintTo shows.
  const char* name;
  // energy, fullness, fatness, sickness, catnipped, fleas, horniness, neglect, age
  StatValues before;
  // What a known pet holds afterwards: neglect is 0 in every case, even where the targets could
  // not take it all.
  StatValues known;
  Outcome knownOutcome;
  // What an unknown pet holds afterwards: points without room stay in neglect, so its outcome can
  // be PartlyCleared or NoRoom where the known pet's is Cleared.
  StatValues unknown;
  Outcome unknownOutcome;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const Redistribution& redistribution, std::ostream* out) {
  *out << redistribution.name;
}

// Both tests below run over the same table, so each case is rescued once as a known pet and once
// as an unknown one.
class RedistributeNeglect : public testing::TestWithParam<Redistribution> {};

TEST_P(RedistributeNeglect, DropsWhatHasNoRoomFromAKnownPetAndRewritesItsChecksums) {
  const Bytes before = testing_support::MakeGamePet(4000, GetParam().before);
  UseImage(before);

  const pet::RescueResult rescue = pet::RedistributeNeglect();

  EXPECT_EQ(rescue.Outcome, GetParam().knownOutcome);
  // Neglect reports the value before the rescue, not what is in the image now.
  EXPECT_EQ(rescue.Neglect, GetParam().before[pet::Neglect]);
  // Dropped points do not count as left: with 255 neglect and room for 10, the other 245 vanish
  // and Left is still 0.
  EXPECT_EQ(rescue.Left, 0);
  EXPECT_EQ(TakeStats(), GetParam().known);
  EXPECT_TRUE(testing_support::GameChecksumsHold(ImageBytes()));
  // The lambda captures nothing, which lets it convert to the plain function pointer that
  // ExpectOnlyChanged takes.
  ExpectOnlyChanged(before, ImageBytes(), [](std::size_t offset) {
    return IsRescueByte(offset) || IsChecksumByte(offset);
  });
}

TEST_P(RedistributeNeglect, KeepsWhatHasNoRoomInTheNeglectOfAnUnknownPet) {
  const Bytes before = testing_support::MakePet(4000, GetParam().before);
  UseImage(before);

  const pet::RescueResult rescue = pet::RedistributeNeglect();

  EXPECT_EQ(rescue.Outcome, GetParam().unknownOutcome);
  EXPECT_EQ(rescue.Neglect, GetParam().before[pet::Neglect]);
  EXPECT_EQ(rescue.Left, GetParam().unknown[pet::Neglect]);
  EXPECT_EQ(TakeStats(), GetParam().unknown);
  // Points only move here, so the total stays the same: when neglect falls from 255 to 245,
  // horniness rises from 90 to 100. The sum therefore holds without the rescue knowing where a
  // checksum lies.
  EXPECT_EQ(testing_support::ByteSum(ImageBytes()), testing_support::ByteSum(before));
  ExpectOnlyChanged(before, ImageBytes(), IsRescueByte);
}

// Targets fill in the order energy, fullness, fatness, catnipped, horniness, up to 100, 100, 50,
// 50 and 100. In the first case 70 neglect gives 10 to energy, none to the full fullness, 5 to
// fatness, 50 to catnipped and the last 5 to horniness. A value already above its cap is neither
// raised nor cut back, so an energy of 120 stays and the points go on to fullness.
INSTANTIATE_TEST_SUITE_P(Cases, RedistributeNeglect,
                         testing::Values(Redistribution{"SpillsOverFullTargets",
                                                        {90, 100, 45, 7, 0, 9, 30, 70, 12},
                                                        {100, 100, 50, 7, 50, 9, 35, 0, 12},
                                                        Outcome::Cleared,
                                                        {100, 100, 50, 7, 50, 9, 35, 0, 12},
                                                        Outcome::Cleared},
                                         Redistribution{"KeepsAValueAboveItsCap",
                                                        {120, 50, 0, 0, 0, 0, 0, 10, 0},
                                                        {120, 60, 0, 0, 0, 0, 0, 0, 0},
                                                        Outcome::Cleared,
                                                        {120, 60, 0, 0, 0, 0, 0, 0, 0},
                                                        Outcome::Cleared},
                                         Redistribution{"StopsWhenExactlyUsedUp",
                                                        {60, 0, 0, 0, 0, 0, 0, 40, 0},
                                                        {100, 0, 0, 0, 0, 0, 0, 0, 0},
                                                        Outcome::Cleared,
                                                        {100, 0, 0, 0, 0, 0, 0, 0, 0},
                                                        Outcome::Cleared},
                                         Redistribution{"FullNeglectFromZero",
                                                        {0, 0, 0, 0, 0, 0, 0, 255, 0},
                                                        {100, 100, 50, 0, 5, 0, 0, 0, 0},
                                                        Outcome::Cleared,
                                                        {100, 100, 50, 0, 5, 0, 0, 0, 0},
                                                        Outcome::Cleared},
                                         Redistribution{"FillsTheLastTargetExactly",
                                                        {100, 100, 50, 1, 50, 2, 90, 10, 3},
                                                        {100, 100, 50, 1, 50, 2, 100, 0, 3},
                                                        Outcome::Cleared,
                                                        {100, 100, 50, 1, 50, 2, 100, 0, 3},
                                                        Outcome::Cleared},
                                         Redistribution{"MoreNeglectThanRoom",
                                                        {100, 100, 50, 1, 50, 2, 90, 255, 3},
                                                        {100, 100, 50, 1, 50, 2, 100, 0, 3},
                                                        Outcome::Cleared,
                                                        {100, 100, 50, 1, 50, 2, 100, 245, 3},
                                                        Outcome::PartlyCleared},
                                         Redistribution{"AllTargetsCapped",
                                                        {100, 100, 50, 4, 50, 5, 100, 80, 6},
                                                        {100, 100, 50, 4, 50, 5, 100, 0, 6},
                                                        Outcome::Cleared,
                                                        {100, 100, 50, 4, 50, 5, 100, 80, 6},
                                                        Outcome::NoRoom},
                                         Redistribution{"AllTargetsAboveTheirCaps",
                                                        {120, 255, 60, 4, 200, 5, 101, 1, 6},
                                                        {120, 255, 60, 4, 200, 5, 101, 0, 6},
                                                        Outcome::Cleared,
                                                        {120, 255, 60, 4, 200, 5, 101, 1, 6},
                                                        Outcome::NoRoom},
                                         Redistribution{"NoNeglectChangesNothing",
                                                        {1, 2, 3, 4, 5, 6, 7, 0, 9},
                                                        {1, 2, 3, 4, 5, 6, 7, 0, 9},
                                                        Outcome::NoNeglect,
                                                        {1, 2, 3, 4, 5, 6, 7, 0, 9},
                                                        Outcome::NoNeglect}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the stats lie in a section the reader ends at a NUL, a neglect of 0
// would end it early: the game would read the file differently, so the pet
// is left as it was.
TEST(RedistributeNeglect, LeavesAPetWhoseMarkersTheNewStatsWouldMove) {
  // The targets have room for 125 points, more than the 70 of neglect, so a lack of room cannot be
  // what stops this rescue.
  constexpr std::size_t sectionsAt = 3280;  // the adult's text holds the first stats
  const Bytes before =
      testing_support::MakeGamePet(4000, {90, 100, 45, 3, 10, 2, 30, 70, 12}, sectionsAt);
  // Confirms the premise that the checksums are right for this placing of the sections; otherwise
  // the pet could be left alone merely for having an unknown layout.
  ASSERT_TRUE(
      testing_support::GameChecksumsHold(before, testing_support::PayloadEndOf(sectionsAt)));
  UseImage(before);

  const pet::RescueResult rescue = pet::RedistributeNeglect();

  EXPECT_EQ(rescue.Outcome, Outcome::MarkersInTheWay);
  // All 70 points are still left, as nothing was moved.
  EXPECT_EQ(rescue.Left, 70);
  EXPECT_EQ(ImageBytes(), before);
}

// Where the layout is not the game's, where its sums begin and end is not
// known: neglect moves only where no marker lies in or between the bytes
// that change, before or after, and else not at all.
struct MarkerNearTheStats {
  const char* name;
  // Offset in the pet of the marker's first byte. The stats lie four bytes apart, from energy at
  // 3299 to neglect at 3327 and age at 3331.
  std::size_t at;
  std::string_view marker;
  Outcome outcome;
};

void PrintTo(const MarkerNearTheStats& marker, std::ostream* out) { *out << marker.name; }

class UnknownLayout : public testing::TestWithParam<MarkerNearTheStats> {};

TEST_P(UnknownLayout, MovesNeglectOnlyWhereNoMarkerLiesInOrBetweenTheChangedStats) {
  // The marker is laid over the finished pet, so it also replaces any stat byte it covers, and the
  // rescue then reads the marker's letter as that stat's value.
  Bytes before = testing_support::MakePet(4000, testing_support::Runaway);
  std::copy(GetParam().marker.begin(), GetParam().marker.end(),
            before.begin() + static_cast<std::ptrdiff_t>(GetParam().at));
  UseImage(before);

  const pet::RescueResult rescue = pet::RedistributeNeglect();

  EXPECT_EQ(rescue.Outcome, GetParam().outcome);
  // A refusal must be complete: all of the neglect is still left and no byte differs. Otherwise
  // neglect must be empty and the byte sum kept.
  if (rescue.Outcome == Outcome::MarkersInTheWay) {
    EXPECT_EQ(rescue.Left, rescue.Neglect);
    EXPECT_EQ(ImageBytes(), before);
  } else {
    EXPECT_EQ(TakeStats()[pet::Neglect], 0);
    EXPECT_EQ(testing_support::ByteSum(ImageBytes()), testing_support::ByteSum(before));
  }
}

using namespace std::string_view_literals;

// The sv suffix keeps the NUL written at the end of a marker as part of its length, where a
// conversion from a plain literal would stop before it. The case without that NUL has 14
// characters from 3313, so its text ends at 3326, just before neglect at 3327. The two cleared
// cases stay clear of the changed bytes: one ends at 3294, before energy, and the other starts at
// 3332, after neglect.
INSTANTIATE_TEST_SUITE_P(
    Markers, UnknownLayout,
    testing::Values(
        // Its bytes are sickness, catnipped (80, full) and fleas: the neglect
        // would move from behind the picture's marker into energy before it.
        MarkerNearTheStats{"PictureMarkerBetweenTheStats", 3308, "PFMAGICPETZIII\0"sv,
                           Outcome::MarkersInTheWay},
        // Neglect is its 'i' (105): emptied, the marker would be gone.
        MarkerNearTheStats{"NeglectInASectionMarker", 3320, "p.f.magicpetzIII\0"sv,
                           Outcome::MarkersInTheWay},
        // Energy is its 'a' (97): filled up, the marker would be gone.
        MarkerNearTheStats{"TargetInAGenomeMarker", 3296, "PfMaGiCpEtZIII\0"sv,
                           Outcome::MarkersInTheWay},
        // The marker's text ends right before neglect, which a rescue would
        // make the NUL that ends it.
        MarkerNearTheStats{"NeglectAfterAMarkersText", 3313, "PFMAGICPETZIII"sv,
                           Outcome::MarkersInTheWay},
        MarkerNearTheStats{"MarkerBeforeTheStats", 3280, "PFMAGICPETZIII\0"sv, Outcome::Cleared},
        MarkerNearTheStats{"MarkerAfterTheStats", 3332, "p.f.magicpetzIII\0"sv, Outcome::Cleared}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RedistributeNeglect, ChangesNoByteOutsideTheTargetsAndNeglect) {
  // With all targets empty, 255 points reach four of them: 100, 100, 50 and the last 5 in
  // catnipped.
  const auto before = testing_support::MakePet(4000, {0, 0, 0, 0, 0, 0, 0, 255, 0});
  UseImage(before);
  pet::RedistributeNeglect();
  for (std::size_t i = 0; i < before.size(); ++i) {
    // The offsets are written out rather than taken from StatTable, so a wrong offset in the table
    // fails here, though it would pass a check built on IsRescueByte. In order they are energy,
    // fullness, fatness, catnipped, horniness and neglect.
    const bool mayChange =
        i == 3299 || i == 3303 || i == 3307 || i == 3315 || i == 3323 || i == 3327;
    if (!mayChange) {
      EXPECT_EQ(pet::PetImage.Data[i], before[i]) << "offset " << i;
    }
  }
}

// The label brings its own leading space; StatLine puts nothing between the number and it.
TEST(StatLine, ShowsTheValueInPlainDecimalBeforeTheLabel) {
  EXPECT_EQ(pet::StatLine(0, " fleas"), "0 fleas");
  EXPECT_EQ(pet::StatLine(42, " neglect"), "42 neglect");
  EXPECT_EQ(pet::StatLine(255, " age"), "255 age");
}

// The twelve lines are the dashes, nine stats in table order and two lines of a single space.
TEST(ShowStats, AppendsTheTwelveLineStatBlock) {
  PutStats({90, 100, 45, 3, 0, 0, 30, 70, 12});
  testing_support::RecordedLines report;
  // A line already in the report shows that the block is added after it and does not replace it.
  report.lines = {"old info"};
  pet::ShowStats(report);
  EXPECT_EQ(report.lines,
            (std::vector<std::string>{"old info", "--------", "90 energy", "100 fullness",
                                      "45 fatness", "3 sickness", "0 catnipped", "0 fleas",
                                      "30 horniness", "70 neglect", "12 age", " ", " "}));
}

}  // namespace

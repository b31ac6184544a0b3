#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pet/pet_image.h"
#include "pet/stat_table.h"
#include "tests/test_files.h"

namespace {

using testing_support::StatValues;

void PutStats(const StatValues& stats) {
  for (std::size_t row = 0; row < stats.size(); ++row) {
    pet::PetImage.Data[pet::StatTable[row].Offset] = stats[row];
  }
}

StatValues TakeStats() {
  StatValues stats{};
  for (std::size_t row = 0; row < stats.size(); ++row) {
    stats[row] = pet::PetImage.Data[pet::StatTable[row].Offset];
  }
  return stats;
}

struct Redistribution {
  const char* name;
  // energy, fullness, fatness, sickness, catnipped, fleas, horniness, neglect, age
  StatValues before;
  StatValues after;
  bool rescued;
};

void PrintTo(const Redistribution& redistribution, std::ostream* out) {
  *out << redistribution.name;
}

class RedistributeNeglect : public testing::TestWithParam<Redistribution> {};

TEST_P(RedistributeNeglect, FillsTheTargetsInOrderUpToTheirCaps) {
  PutStats(GetParam().before);
  EXPECT_EQ(pet::RedistributeNeglect(), GetParam().rescued);
  EXPECT_EQ(TakeStats(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, RedistributeNeglect,
                         testing::Values(Redistribution{"SpillsOverFullTargets",
                                                        {90, 100, 45, 7, 0, 9, 30, 70, 12},
                                                        {100, 100, 50, 7, 50, 9, 35, 0, 12},
                                                        true},
                                         Redistribution{"KeepsAValueAboveItsCap",
                                                        {120, 50, 0, 0, 0, 0, 0, 10, 0},
                                                        {120, 60, 0, 0, 0, 0, 0, 0, 0},
                                                        true},
                                         Redistribution{"StopsWhenExactlyUsedUp",
                                                        {60, 0, 0, 0, 0, 0, 0, 40, 0},
                                                        {100, 0, 0, 0, 0, 0, 0, 0, 0},
                                                        true},
                                         Redistribution{"FullNeglectFromZero",
                                                        {0, 0, 0, 0, 0, 0, 0, 255, 0},
                                                        {100, 100, 50, 0, 5, 0, 0, 0, 0},
                                                        true},
                                         Redistribution{"DropsWhatNoTargetHasRoomFor",
                                                        {100, 100, 50, 1, 50, 2, 90, 255, 3},
                                                        {100, 100, 50, 1, 50, 2, 100, 0, 3},
                                                        true},
                                         Redistribution{"AllTargetsCappedStillRescues",
                                                        {100, 255, 50, 4, 200, 5, 100, 80, 6},
                                                        {100, 255, 50, 4, 200, 5, 100, 0, 6},
                                                        true},
                                         Redistribution{"NoNeglectChangesNothing",
                                                        {1, 2, 3, 4, 5, 6, 7, 0, 9},
                                                        {1, 2, 3, 4, 5, 6, 7, 0, 9},
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RedistributeNeglect, ChangesNoByteOutsideTheTargetsAndNeglect) {
  const auto before = testing_support::MakePet(4000, {0, 0, 0, 0, 0, 0, 0, 255, 0});
  std::copy(before.begin(), before.end(), pet::PetImage.Data);
  pet::RedistributeNeglect();
  for (std::size_t i = 0; i < before.size(); ++i) {
    const bool mayChange =
        i == 3299 || i == 3303 || i == 3307 || i == 3315 || i == 3323 || i == 3327;
    if (!mayChange) {
      EXPECT_EQ(pet::PetImage.Data[i], before[i]) << "offset " << i;
    }
  }
}

TEST(StatLine, ShowsTheValueInPlainDecimalBeforeTheLabel) {
  EXPECT_EQ(pet::StatLine(0, " fleas"), "0 fleas");
  EXPECT_EQ(pet::StatLine(42, " neglect"), "42 neglect");
  EXPECT_EQ(pet::StatLine(255, " age"), "255 age");
}

TEST(ShowStats, AppendsTheTwelveLineStatBlock) {
  PutStats({90, 100, 45, 3, 0, 0, 30, 70, 12});
  testing_support::RecordedLines report;
  report.lines = {"old info"};
  pet::ShowStats(report);
  EXPECT_EQ(report.lines,
            (std::vector<std::string>{"old info", "--------", "90 energy", "100 fullness",
                                      "45 fatness", "3 sickness", "0 catnipped", "0 fleas",
                                      "30 horniness", "70 neglect", "12 age", " ", " "}));
}

}  // namespace

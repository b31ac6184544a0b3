#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pet/report_sink.h"

namespace pet {

// One of the nine one-byte stats that sit at fixed offsets of a pet file.
struct Stat {
  std::int32_t Offset;
  const char* Label;  // appended to the value in a report line
  std::uint8_t Cap;   // a rescue fills this stat up to Cap; 0 = never changed
};

enum StatRow { Energy, Fullness, Fatness, Sickness, Catnipped, Fleas, Horniness, Neglect, Age };

inline constexpr std::array<Stat, 9> StatTable{{
    {3299, " energy", 100},
    {3303, " fullness", 100},
    {3307, " fatness", 50},
    {3311, " sickness", 0},
    {3315, " catnipped", 50},
    {3319, " fleas", 0},
    {3323, " horniness", 100},
    {3327, " neglect", 0},
    {3331, " age", 0},
}};

// The neglect is poured into these stats, in this order.
inline constexpr std::array<StatRow, 5> RescueTargets{Energy, Fullness, Fatness, Catnipped,
                                                      Horniness};

// A shorter file does not reach the last stat.
inline constexpr std::int32_t MinimumPetSize = StatTable.back().Offset + 1;

// The value in plain decimal followed by the label: "42 neglect". At most 13
// characters, so the string stays in its inline buffer and never allocates.
std::string StatLine(std::uint8_t value, const char* label);

// Appends the twelve-line stat block of PetImage: a rule, the nine stats in
// table order and two lines holding one space.
void ShowStats(ReportSink& report);

// The line a report shows before the stats of the pet last loaded when its
// layout is not the game's, so that its checksums could not be checked;
// empty when they were.
std::string UncheckedChecksumsNote();

}  // namespace pet

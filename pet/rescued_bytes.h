#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "pet/game_checksums.h"
#include "pet/stat_table.h"

namespace pet {

// The only bytes of PetImage that a rescue changes once the pet is loaded:
// the game's two sums and the nine stats, in file order. Everywhere else
// PetImage still holds the bytes loaded, which the change check relies on
// instead of keeping a second copy of the pet.
inline constexpr std::array<std::int32_t, 4 + StatTable.size()> RescuedBytes = [] {
  std::array<std::int32_t, 4 + StatTable.size()> offsets{};
  std::size_t next = 0;
  for (std::int32_t sum = HeaderSumOffset; sum < PayloadSumOffset + 2; ++sum) {
    offsets[next++] = sum;
  }
  for (const Stat& stat : StatTable) offsets[next++] = stat.Offset;
  return offsets;
}();

static_assert(std::is_sorted(RescuedBytes.begin(), RescuedBytes.end()),
              "the change check walks them in file order");
static_assert(RescuedBytes.back() < MinimumPetSize, "every pet holds them all");

}  // namespace pet

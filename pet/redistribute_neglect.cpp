#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace pet {

bool RedistributeNeglect() {
  std::uint8_t& neglect = PetImage.Data[StatTable[Neglect].Offset];
  if (neglect == 0) return false;
  int amount = neglect;
  neglect = 0;
  for (StatRow row : RescueTargets) {
    if (amount == 0) break;
    const Stat& stat = StatTable[row];
    std::uint8_t& value = PetImage.Data[stat.Offset];
    // A stat already at or above its cap keeps its value.
    if (value >= stat.Cap) continue;
    const int room = stat.Cap - value;
    if (amount < room) {
      value = static_cast<std::uint8_t>(value + amount);
      amount = 0;
    } else {
      amount -= room;
      value = stat.Cap;
    }
  }
  // Whatever is left after the last target is dropped.
  return true;
}

}  // namespace pet

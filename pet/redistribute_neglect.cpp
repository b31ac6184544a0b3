#include "pet/redistribute_neglect.h"

#include <array>

#include "pet/game_checksums.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace pet {

namespace {

using StatBytes = std::array<std::uint8_t, StatTable.size()>;

StatBytes TakeStats() {
  StatBytes stats{};
  for (std::size_t row = 0; row < stats.size(); ++row) {
    stats[row] = PetImage.Data[StatTable[row].Offset];
  }
  return stats;
}

void PutStats(const StatBytes& stats) {
  for (std::size_t row = 0; row < stats.size(); ++row) {
    PetImage.Data[StatTable[row].Offset] = stats[row];
  }
}

// The stats that differ now from before, with what they were.
struct ChangedStats {
  std::array<ChangedByte, StatTable.size()> Bytes{};
  std::size_t Count = 0;
  std::span<const ChangedByte> All() const { return {Bytes.data(), Count}; }
};

ChangedStats ChangedSince(const StatBytes& before) {
  ChangedStats changed;
  for (std::size_t row = 0; row < before.size(); ++row) {
    const std::int32_t offset = StatTable[row].Offset;
    if (PetImage.Data[offset] != before[row])
      changed.Bytes[changed.Count++] = {offset, before[row]};
  }
  return changed;
}

// Pours amount into the rescue targets in order, each up to its cap; returns
// what none of them had room for.
int PourIntoTargets(int amount) {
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
  return amount;
}

// Whether the stats changed since before lie in or across a marker, before
// the change or after it. Where the layout is not the game's, where its
// sums begin and end is not known, but a game's reader finds them by its
// markers: what moves between stats with no marker in between or in them
// keeps every sum the game could compute.
bool MovesAcrossAMarker(const StatBytes& before) {
  const ChangedStats changed = ChangedSince(before);
  if (changed.Count == 0) return false;
  // In file order: the first changed and the last.
  const std::int32_t from = changed.Bytes[0].Offset;
  const std::int32_t to = changed.Bytes[changed.Count - 1].Offset;
  const StatBytes after = TakeStats();
  bool across = MarkerWithin(PetImage.Data, PetImage.Size, from, to);
  PutStats(before);
  across = across || MarkerWithin(PetImage.Data, PetImage.Size, from, to);
  PutStats(after);
  return across;
}

// RedistributeNeglect of a pet with neglect, given sums, the walk of
// PetImage as it is now.
RescueResult Redistribute(const GameChecksums& sums) {
  std::uint8_t& neglect = PetImage.Data[StatTable[Neglect].Offset];
  const int had = neglect;
  const StatBytes before = TakeStats();
  const int left = PourIntoTargets(had);

  if (!sums.Verified()) {
    // The bytes keep their sum: what moved out of neglect is what the
    // targets gained.
    neglect = static_cast<std::uint8_t>(left);
    if (MovesAcrossAMarker(before)) {
      PutStats(before);
      return {RescueOutcome::MarkersInTheWay, had, had};
    }
    if (left == 0) return {RescueOutcome::Cleared, had, 0};
    return {left == had ? RescueOutcome::NoRoom : RescueOutcome::PartlyCleared, had, left};
  }

  neglect = 0;
  // The game's reader finds its way by the markers; new stats that would
  // make or break one would move the payload's end under the sums.
  const GameChecksums after = RecountGameChecksums(PetImage.Data, sums, ChangedSince(before).All());
  if (!after.Recognised) {
    PutStats(before);
    return {RescueOutcome::MarkersInTheWay, had, had};
  }
  WriteGameChecksums(PetImage.Data, after.PayloadSum);
  return {RescueOutcome::Cleared, had, 0};
}

}  // namespace

RescueResult RedistributeNeglect() {
  if (PetImage.Data[StatTable[Neglect].Offset] == 0) return {RescueOutcome::NoNeglect, 0, 0};
  return Redistribute(CountGameChecksums(PetImage.Data, PetImage.Size));
}

RescueResult RedistributeNeglectOfLoadedPet() {
  if (PetImage.Data[StatTable[Neglect].Offset] == 0) return {RescueOutcome::NoNeglect, 0, 0};
  return Redistribute(LoadedChecksums());
}

}  // namespace pet

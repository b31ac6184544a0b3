#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace pet {

// The game checks two 16-bit sums when it loads a pet, and refuses a pet
// whose sums do not match its bytes as data corruption. Both are kept in
// the header, little-endian:
// - the payload sum at 798: the bytes from the end of the header up to, not
//   including, the marker in front of the pet's picture, added up;
// - the header sum at 796: the header's bytes added up, leaving out its own
//   two, so the payload sum is part of it.
// The picture is in neither. Where the payload ends is found as the game's
// reader finds it, walking the pet's sections from marker to marker.
inline constexpr std::int32_t VersionOffset = 792;
inline constexpr std::int32_t HeaderSumOffset = 796;
inline constexpr std::int32_t PayloadSumOffset = 798;
// The header of the two versions that carry the sums: 800 bytes and an id
// of 16.
inline constexpr std::int32_t HeaderSize = 816;
inline constexpr std::uint32_t VersionsWithSums[] = {0x0ACB0002, 0x0ACB0003};

// The markers the walk meets: the first right after the header, then one
// at the end of each section, the last in front of the picture.
inline constexpr std::size_t MarkerCount = 8;

// What the walk found in one pet file.
struct GameChecksums {
  // Laid out as the game's reader expects: a version with sums, every
  // marker found in order, and the stat table inside the payload. The rest
  // holds only then.
  bool Recognised = false;
  // Where each marker starts; the last one is where the payload ends.
  std::array<std::int32_t, MarkerCount> Markers{};
  // The sums as the bytes add up now, and as the file holds them.
  std::uint16_t PayloadSum = 0;
  std::uint16_t HeaderSum = 0;
  std::uint16_t StoredPayloadSum = 0;
  std::uint16_t StoredHeaderSum = 0;

  bool PayloadMatches() const { return PayloadSum == StoredPayloadSum; }
  bool HeaderMatches() const { return HeaderSum == StoredHeaderSum; }
  // A pet the game accepts, whose sums Pellorin can therefore keep right.
  bool Verified() const { return Recognised && PayloadMatches() && HeaderMatches(); }
};

// Walks the pet file of size bytes at data in one pass, adding up each
// section right after it was searched; allocates nothing.
GameChecksums CountGameChecksums(const std::uint8_t* data, std::int32_t size);

// A byte of the payload that changed since a walk, and what it was then.
struct ChangedByte {
  std::int32_t Offset;
  std::uint8_t Was;
};

// What a walk of data finds now, where before is what CountGameChecksums
// found (a recognised pet) and only the changed bytes differ since: with
// every marker where it was, Recognised and the sums brought up to date;
// else, where a marker would be found elsewhere or not at all, not
// Recognised. Only a search that reads a changed byte can end elsewhere, so
// only the few places where a marker could hold one are looked at again,
// not the whole pet.
GameChecksums RecountGameChecksums(const std::uint8_t* data, const GameChecksums& before,
                                   std::span<const ChangedByte> changed);

// Stores payloadSum at 798 and then the header sum, added up with it, at
// 796: the order in which the game's sums depend on each other.
void WriteGameChecksums(std::uint8_t* data, std::uint16_t payloadSum);

// Refuses the pet in PetImage, loaded from path, when it is laid out as the
// game's reader expects but a stored sum does not match: the game refuses
// it already, and nothing Pellorin writes could make that right. Throws
// PetFileError.
void RefuseBrokenChecksums(const std::string& path);

}  // namespace pet

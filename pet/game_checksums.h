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

// Where a walk found the file not laid out as the game writes it.
enum class LayoutMiss {
  None,              // recognised
  TooShort,          // too short for the header and the first marker
  Version,           // Version holds a version without sums
  FirstMarker,       // no section marker right after the header
  MarkerNotFound,    // Step names the marker not found
  EndsEarly,         // the file ends in the bytes after the marker of Step
  StatsPastPayload,  // the picture's marker, at Markers.back(), is before a stat
};

// What the walk found in one pet file.
struct GameChecksums {
  // Laid out as the game's reader expects: a version with sums, every
  // marker found in order, and the stat table inside the payload. The rest
  // holds only then.
  bool Recognised = false;
  // Else where the walk left off, for the player's note.
  LayoutMiss Miss = LayoutMiss::TooShort;
  std::uint32_t Version = 0;
  std::size_t Step = 0;  // the walk's step, 1 to MarkerCount - 1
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

// Whether a marker the game's reader may look for lies in data's bytes
// [from, to] of size, even in part: a section's, the genome's end or the
// picture's, its text and the byte after it, whatever that byte holds, as a
// reader of another version may not end it with a NUL. For a pet whose
// layout is not recognised: a change there, or across one, may change a sum
// the game computes between markers.
bool MarkerWithin(const std::uint8_t* data, std::int32_t size, std::int32_t from, std::int32_t to);

// Stores payloadSum at 798 and then the header sum, added up with it, at
// 796: the order in which the game's sums depend on each other.
void WriteGameChecksums(std::uint8_t* data, std::uint16_t payloadSum);

// Checks the pet in PetImage, loaded from path, where it is laid out as the
// game's reader expects, and remembers its layout for
// UncheckedChecksumsNote. Refuses it when a stored sum does not match: the
// game refuses it already, and nothing Pellorin writes could make that
// right; and when a stat the rescue reads or writes holds more than its
// byte of the table: the game keeps each stat in four bytes, little-endian,
// of which the table's is the lowest. Throws PetFileError.
void CheckLoadedLayout(const std::string& path);
// What CheckLoadedLayout's walk found in the pet last loaded.
const GameChecksums& LoadedChecksums();

// The note on a layout that the walk did not recognise, naming what is not
// as the game writes it; empty for a recognised one. UncheckedChecksumsNote()
// (stat_table.h) gives that of the pet last checked by CheckLoadedLayout.
std::string UncheckedChecksumsNote(const GameChecksums& sums);

}  // namespace pet

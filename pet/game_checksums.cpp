#include "pet/game_checksums.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace pet {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view SectionMarker = "p.f.magicpetzIII\0"sv;
constexpr std::string_view TextEnd = "\0"sv;
constexpr std::string_view GenomeEnd = "PfMaGiCpEtZIII\0"sv;
constexpr std::string_view PictureMarker = "PFMAGICPETZIII\0"sv;

// After the first marker, the reader looks for these in turn, each search
// starting one byte past the start of the section it ends, so that a marker
// right there is passed over; a few bytes may follow a marker unsearched.
struct Step {
  std::string_view Marker;
  std::int32_t Unsearched;
  const char* Ends;  // what the marker ends, for the player's note
};
constexpr std::array<Step, MarkerCount - 1> Walk{{
    {SectionMarker, 0, "the first section"},
    {TextEnd, 4, "the adult's text"},  // then four bytes as they are
    {TextEnd, 0, "the young one's text"},
    {SectionMarker, 0, "what the pet wears and carries"},
    {SectionMarker, 0, "the pet's info"},
    {GenomeEnd, 0, "the genome"},
    {PictureMarker, 0, "the family tree"},  // the picture follows
}};

static_assert(StatTable.front().Offset >= HeaderSize + std::int32_t{SectionMarker.size()},
              "the stats lie past the first marker");

std::uint32_t LittleEndian(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The game keeps only 16 bits of each sum, so the bytes are added up in 16
// bits: the same result, and a loop the compiler turns into wide additions.
std::uint16_t Sum(const std::uint8_t* begin, const std::uint8_t* end) {
  std::uint16_t sum = 0;
  for (; begin != end; ++begin) sum = static_cast<std::uint16_t>(sum + *begin);
  return sum;
}

std::uint16_t HeaderSumOf(const std::uint8_t* data) {
  return static_cast<std::uint16_t>(Sum(data, data + HeaderSize) - data[HeaderSumOffset] -
                                    data[HeaderSumOffset + 1]);
}

// Where marker first starts at or after from, wholly inside size bytes;
// -1 when nowhere.
std::int32_t Find(const std::uint8_t* data, std::int32_t size, std::int32_t from,
                  std::string_view marker) {
  const std::int32_t last = size - static_cast<std::int32_t>(marker.size());
  for (std::int32_t at = from; at <= last; ++at) {
    const void* first =
        std::memchr(data + at, marker.front(), static_cast<std::size_t>(last - at) + 1);
    if (first == nullptr) return -1;
    at = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(first) - data);
    if (std::memcmp(data + at, marker.data(), marker.size()) == 0) return at;
  }
  return -1;
}

}  // namespace

GameChecksums CountGameChecksums(const std::uint8_t* data, std::int32_t size) {
  GameChecksums sums;
  if (size < HeaderSize + static_cast<std::int32_t>(SectionMarker.size())) return sums;
  const std::uint32_t version = LittleEndian(data + VersionOffset, 4);
  sums.Version = version;
  sums.Miss = LayoutMiss::Version;
  if (std::find(std::begin(VersionsWithSums), std::end(VersionsWithSums), version) ==
      std::end(VersionsWithSums)) {
    return sums;
  }
  // The reader skips the first marker unread: it must be there for its sum
  // to be the file's.
  sums.Miss = LayoutMiss::FirstMarker;
  if (std::memcmp(data + HeaderSize, SectionMarker.data(), SectionMarker.size()) != 0) return sums;
  sums.Markers[0] = HeaderSize;
  std::int32_t position = HeaderSize + static_cast<std::int32_t>(SectionMarker.size());
  std::uint32_t payload = Sum(data + HeaderSize, data + position);
  for (std::size_t step = 0; step < Walk.size(); ++step) {
    sums.Step = step + 1;
    sums.Miss = LayoutMiss::MarkerNotFound;
    const std::int32_t found = Find(data, size, position + 1, Walk[step].Marker);
    if (found < 0) return sums;
    sums.Markers[step + 1] = found;
    const std::int32_t next =
        found + static_cast<std::int32_t>(Walk[step].Marker.size()) + Walk[step].Unsearched;
    sums.Miss = LayoutMiss::EndsEarly;
    if (next > size) return sums;
    // Each section is added up right after it was searched, while its bytes
    // are still at hand; the picture's marker is not part of the payload.
    payload += Sum(data + position, data + (step + 1 == Walk.size() ? found : next));
    position = next;
  }
  sums.Miss = LayoutMiss::StatsPastPayload;
  if (sums.Markers.back() <= StatTable.back().Offset) return sums;
  sums.Recognised = true;
  sums.Miss = LayoutMiss::None;
  sums.PayloadSum = static_cast<std::uint16_t>(payload);
  sums.HeaderSum = HeaderSumOf(data);
  sums.StoredPayloadSum = static_cast<std::uint16_t>(LittleEndian(data + PayloadSumOffset, 2));
  sums.StoredHeaderSum = static_cast<std::uint16_t>(LittleEndian(data + HeaderSumOffset, 2));
  return sums;
}

GameChecksums RecountGameChecksums(const std::uint8_t* data, const GameChecksums& before,
                                   std::span<const ChangedByte> changed) {
  GameChecksums after = before;
  std::int32_t position = HeaderSize + static_cast<std::int32_t>(SectionMarker.size());
  for (std::size_t step = 0; step < Walk.size(); ++step) {
    const std::string_view marker = Walk[step].Marker;
    const auto length = static_cast<std::int32_t>(marker.size());
    const std::int32_t found = before.Markers[step + 1];
    // The search ran from one past its section's start to found: a marker
    // that a changed byte makes before found, or breaks at found, moves it.
    for (const ChangedByte& byte : changed) {
      const std::int32_t last = std::min(found, byte.Offset);
      for (std::int32_t at = std::max(position + 1, byte.Offset - length + 1); at <= last; ++at) {
        const bool there = data[at] == static_cast<std::uint8_t>(marker.front()) &&
                           std::memcmp(data + at, marker.data(), marker.size()) == 0;
        if (there != (at == found)) {
          after.Recognised = false;
          return after;
        }
      }
    }
    position = found + length + Walk[step].Unsearched;
  }
  // The changed bytes lie in the payload, which no marker change moved.
  std::uint16_t payload = before.PayloadSum;
  for (const ChangedByte& byte : changed) {
    payload = static_cast<std::uint16_t>(payload + data[byte.Offset] - byte.Was);
  }
  after.PayloadSum = payload;
  after.HeaderSum = HeaderSumOf(data);
  return after;
}

bool MarkerWithin(const std::uint8_t* data, std::int32_t size, std::int32_t from, std::int32_t to) {
  for (const std::string_view marker : {SectionMarker, GenomeEnd, PictureMarker}) {
    const std::string_view text = marker.substr(0, marker.size() - 1);
    const auto length = static_cast<std::int32_t>(text.size());
    // Starting where its text and the byte after it reach from, ending
    // where it starts at to.
    const std::int32_t last = std::min(to, size - length);
    for (std::int32_t at = std::max(0, from - length); at <= last; ++at) {
      if (std::memcmp(data + at, text.data(), text.size()) == 0) return true;
    }
  }
  return false;
}

void WriteGameChecksums(std::uint8_t* data, std::uint16_t payloadSum) {
  data[PayloadSumOffset] = static_cast<std::uint8_t>(payloadSum);
  data[PayloadSumOffset + 1] = static_cast<std::uint8_t>(payloadSum >> 8);
  const std::uint16_t headerSum = HeaderSumOf(data);
  data[HeaderSumOffset] = static_cast<std::uint8_t>(headerSum);
  data[HeaderSumOffset + 1] = static_cast<std::uint8_t>(headerSum >> 8);
}

namespace {

// The layout of the pet last loaded, for its note.
GameChecksums LoadedLayout;

std::string Hex(std::uint32_t value) {
  constexpr char Digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += Digits[value >> shift & 0xF];
  return text;
}

// The marker of a step as the game writes it.
std::string Shown(std::string_view marker) {
  if (marker == TextEnd) return "NUL byte";
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "\"" + string.
  std::string shown(1, '"');
  shown.append(marker.substr(0, marker.size() - 1));
  return shown += '"';
}

void RefuseBrokenChecksums(const std::string& path, const GameChecksums& sums) {
  if (!sums.Recognised || sums.Verified()) return;
  const char* what = sums.PayloadMatches() ? "the checksum of its header does not match"
                     : sums.HeaderMatches()
                         ? "the checksum of its data does not match"
                         : "the checksums of its header and of its data do not match";
  throw Refusal(std::errc::invalid_argument, path,
                std::string("is damaged: ") + what +
                    ", so the game would refuse the pet as data corruption; the pet file was "
                    "left as it was (restore it from a backup)");
}

// A stat the rescue reads or writes is the lowest byte of four: shown or
// rescued as that byte alone, a larger value would be shown and rescued
// wrongly.
void RefuseStatsPastTheirByte(const std::string& path, const GameChecksums& sums) {
  if (!sums.Recognised) return;
  for (const StatRow row : {Neglect, Energy, Fullness, Fatness, Catnipped, Horniness}) {
    const Stat& stat = StatTable[row];
    const std::uint32_t value = LittleEndian(PetImage.Data + stat.Offset, 4);
    if (value <= 0xFF) continue;
    throw Refusal(std::errc::value_too_large, path,
                  std::string("its") + stat.Label + " is " + std::to_string(value) +
                      ", more than Pellorin can show or rescue (at most 255); the pet file was "
                      "left as it was");
  }
}

}  // namespace

void CheckLoadedLayout(const std::string& path) {
  LoadedLayout = CountGameChecksums(PetImage.Data, PetImage.Size);
  RefuseBrokenChecksums(path, LoadedLayout);
  RefuseStatsPastTheirByte(path, LoadedLayout);
}

const GameChecksums& LoadedChecksums() { return LoadedLayout; }

std::string UncheckedChecksumsNote() { return UncheckedChecksumsNote(LoadedLayout); }

std::string UncheckedChecksumsNote(const GameChecksums& sums) {
  std::string what;
  switch (sums.Miss) {
    case LayoutMiss::None:
      return "";
    case LayoutMiss::TooShort:
      what = "the file is too short for the game's header";
      break;
    case LayoutMiss::Version:
      what = "the version at offset " + std::to_string(VersionOffset) + " is " + Hex(sums.Version) +
             ", not " + Hex(VersionsWithSums[0]) + " or " + Hex(VersionsWithSums[1]) +
             " as the game writes";
      break;
    case LayoutMiss::FirstMarker:
      what = "offset " + std::to_string(HeaderSize) + " does not hold " + Shown(SectionMarker) +
             " as the game writes";
      break;
    case LayoutMiss::MarkerNotFound:
      what = "no " + Shown(Walk[sums.Step - 1].Marker) + " ends " + Walk[sums.Step - 1].Ends +
             " as the game writes (the file may be cut short)";
      break;
    case LayoutMiss::EndsEarly:
      what = "the file ends right after " + std::string(Walk[sums.Step - 1].Ends) +
             ", where the game writes more";
      break;
    case LayoutMiss::StatsPastPayload:
      what = Shown(PictureMarker) + ", which the game writes after the stats, is at offset " +
             std::to_string(sums.Markers.back());
      break;
  }
  return "checksums not checked: " + what + "; the game may refuse this pet anyway";
}

}  // namespace pet

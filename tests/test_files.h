#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pet/stat_table.h"
#include "tests/checksum_rule.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;
using StatValues = std::array<std::uint8_t, pet::StatTable.size()>;

// The standard runaway of the tests (the stats of fixtures/runaway.pet), and
// what a rescue makes of it, worked out by hand: energy 90 -> 100 (60
// left), fullness stays 100, fatness 45 -> 50 (55 left), catnipped 0 -> 50
// (5 left), horniness 30 -> 35; sickness, fleas and age unchanged.
inline constexpr StatValues Runaway{90, 100, 45, 3, 0, 0, 30, 70, 12};
inline constexpr StatValues RunawayRescued{100, 100, 50, 3, 50, 0, 35, 0, 12};
// The same pet as the game saves it while a rescue runs: other stats than
// either of those.
inline constexpr StatValues GameSaved{60, 60, 20, 3, 0, 0, 10, 80, 13};

// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // The names of everything in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

// size bytes of a varied pattern (so that a misplaced block shows), with the
// nine stats set to the given values where the file reaches them.
Bytes MakePet(std::size_t size, const StatValues& stats);
StatValues StatsOf(const Bytes& pet);

// A pet laid out as the game writes it, both checksums right: an 816-byte
// header of version 0x0ACB0002, the first section holding the stats up to
// sectionsAt, the other sections between their markers from there to
// PayloadEndOf(sectionsAt), and the picture after the last marker, to size
// (at least PayloadEndOf(sectionsAt) + 15). The stats are written last,
// over whatever section they fall in; those in the first section as the
// game keeps them, in four bytes, little-endian.
inline constexpr std::size_t GamePetSections = 3340;
inline constexpr std::size_t PayloadEndOf(std::size_t sectionsAt) { return sectionsAt + 200; }
inline constexpr std::size_t GamePetPayloadEnd = PayloadEndOf(GamePetSections);
Bytes MakeGamePet(std::size_t size, const StatValues& stats,
                  std::size_t sectionsAt = GamePetSections);

// The payload of a pet made by MakeGamePet, for the checks of
// checksum_rule.h.
inline void SetGameChecksums(Bytes& pet) { SetGameChecksums(pet, GamePetPayloadEnd); }
inline bool GameChecksumsHold(const Bytes& pet) {
  return GameChecksumsHold(pet, GamePetPayloadEnd);
}

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
std::string ReadText(const std::string& path);

// A report that keeps its lines for the test to compare.
class RecordedLines : public pet::ReportSink {
 public:
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// A pipe named name, made in dir where the system keeps pipes in folders,
// and a device's path: neither is a pet file. What the core says of that
// device, after its path.
std::string MakePipe(const TempDir& dir, const std::string& name);
std::string DevicePath();
std::string DeviceRefusal();
// Whether files have POSIX permission bits, which a save sets.
bool HasPosixModes();

// A file of the committed fixtures folder.
std::string Fixture(const std::string& name);

}  // namespace testing_support

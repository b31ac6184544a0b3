#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pet/stat_table.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;
using StatValues = std::array<std::uint8_t, pet::StatTable.size()>;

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

// A file of the committed fixtures folder.
std::string Fixture(const std::string& name);

}  // namespace testing_support

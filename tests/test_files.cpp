#include "tests/test_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string_view>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // create_directory makes a new folder or reports that one was there, as
  // mkdtemp does, and exists on every platform the tests run on.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("pellorin-test-" + std::to_string(random() % 1000000000));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave the folder and its entries read-only; make them
  // removable again, the folder first so that its entries can be listed.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::recursive_directory_iterator entry(path_, ignored), end; entry != end;
       entry.increment(ignored)) {
    // A link's target lies outside the folder: leave it as it is.
    if (!entry->is_symlink(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes MakePet(std::size_t size, const StatValues& stats) {
  Bytes pet(size);
  for (std::size_t i = 0; i < size; ++i) pet[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t row = 0; row < stats.size(); ++row) {
    const auto offset = static_cast<std::size_t>(pet::StatTable[row].Offset);
    if (offset < size) pet[offset] = stats[row];
  }
  return pet;
}

StatValues StatsOf(const Bytes& pet) {
  StatValues stats{};
  for (std::size_t row = 0; row < stats.size(); ++row) {
    stats[row] = pet.at(static_cast<std::size_t>(pet::StatTable[row].Offset));
  }
  return stats;
}

namespace {

constexpr std::size_t HeaderEnd = 816;

void Place(Bytes& pet, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), pet.begin() + static_cast<std::ptrdiff_t>(at));
}

// Text without a NUL, as a section read up to a NUL holds.
void PlaceText(Bytes& pet, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) pet[i] = static_cast<std::uint8_t>('a' + i % 26);
}

}  // namespace

Bytes MakeGamePet(std::size_t size, const StatValues& stats, std::size_t sectionsAt) {
  using namespace std::string_view_literals;
  constexpr std::string_view section = "p.f.magicpetzIII\0"sv;
  Bytes pet = MakePet(size, stats);
  Place(pet, 792, "\x02\x00\xCB\x0A"sv);
  Place(pet, HeaderEnd, section);
  // Every section 20 bytes or so; the two texts end in a NUL, the first
  // followed by four bytes that are not searched.
  std::size_t at = sectionsAt;
  Place(pet, at, section);
  PlaceText(pet, at + 17, at + 40);
  pet[at + 40] = 0;
  PlaceText(pet, at + 45, at + 60);
  pet[at + 60] = 0;
  Place(pet, at + 80, section);
  Place(pet, at + 120, section);
  Place(pet, at + 160, "PfMaGiCpEtZIII\0"sv);
  Place(pet, PayloadEndOf(at), "PFMAGICPETZIII\0"sv);
  for (std::size_t row = 0; row < stats.size(); ++row) {
    const auto offset = static_cast<std::size_t>(pet::StatTable[row].Offset);
    pet[offset] = stats[row];
    // The game keeps each stat in four bytes, the table's the lowest; in
    // a section after the first they are left as that section holds them.
    if (offset + 4 <= sectionsAt)
      std::fill_n(pet.begin() + static_cast<std::ptrdiff_t>(offset) + 1, 3, 0);
  }
  SetGameChecksums(pet, PayloadEndOf(at));
  return pet;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // In one piece: the 2,000,000-byte pets are slow byte by byte under the
  // sanitizers.
  Bytes bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  }
  return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Fixture(const std::string& name) { return std::string(PELLORIN_FIXTURES) + "/" + name; }

}  // namespace testing_support

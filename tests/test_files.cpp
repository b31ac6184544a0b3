#include "tests/test_files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/cli.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "pellorin-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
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

CliRun RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace testing_support

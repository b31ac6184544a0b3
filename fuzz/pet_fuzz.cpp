// Feeds any bytes through the load, the stat report, the rescue and the
// save, and checks what a user relies on: nothing crashes, an unfit file is
// refused and left alone, and a rescued file differs from the original only
// in the six bytes a rescue may change, by the amounts the caps allow, and
// in the two checksums: a pet the game checks still passes its checks, and
// any other pet keeps its length and the sum of its bytes, with no marker
// in or between the bytes that changed. Each input laid
// out as the game writes it runs once more with its checksums made right,
// so that rescues of such pets are reached at all.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pet/game_checksums.h"
#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"
#include "tests/checksum_rule.h"
#include "tests/test_files.h"

namespace {

#define CHECK(condition)                                                                 \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

using Bytes = std::vector<std::uint8_t>;

char FolderToRemove[4096];

extern "C" void RemoveFolder() {
  // Only the fuzzer's own pet and a temporary a save may have left.
  DIR* entries = opendir(FolderToRemove);
  if (entries == nullptr) return;
  while (const dirent* entry = readdir(entries)) unlinkat(dirfd(entries), entry->d_name, 0);
  closedir(entries);
  rmdir(FolderToRemove);
}

// A folder of its own, on tmpfs when there is one so that the flush to disk
// of every save costs nothing; removed when the run ends.
std::string Folder() {
  const char* base = std::getenv("PELLORIN_FUZZ_DIR");
  std::string pattern =
      std::string(base ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")) +
      "/pellorin-fuzz-XXXXXX";
  CHECK(pattern.size() < sizeof FolderToRemove);
  CHECK(mkdtemp(pattern.data()) != nullptr);
  std::memcpy(FolderToRemove, pattern.c_str(), pattern.size() + 1);
  CHECK(std::atexit(RemoveFolder) == 0);
  return pattern;
}

void WriteAll(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  CHECK(descriptor >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(descriptor, data + done, size - done);
    CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  CHECK(close(descriptor) == 0);
}

Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  CHECK(descriptor >= 0);
  std::uint8_t buffer[65536];
  for (ssize_t n; (n = read(descriptor, buffer, sizeof buffer)) != 0;) {
    CHECK(n > 0);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(descriptor);
  return bytes;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* entries = opendir(folder.c_str());
  CHECK(entries != nullptr);
  while (const dirent* entry = readdir(entries)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(entries);
  return names;
}

bool IsRescueByte(std::size_t offset) {
  if (offset == static_cast<std::size_t>(pet::StatTable[pet::Neglect].Offset)) return true;
  return std::any_of(pet::RescueTargets.begin(), pet::RescueTargets.end(), [offset](auto row) {
    return offset == static_cast<std::size_t>(pet::StatTable[row].Offset);
  });
}

bool IsChecksumByte(std::size_t offset) {
  return offset >= static_cast<std::size_t>(pet::HeaderSumOffset) &&
         offset < static_cast<std::size_t>(pet::PayloadSumOffset + 2);
}

pet::GameChecksums Count(const Bytes& pet) {
  return pet::CountGameChecksums(pet.data(), static_cast<std::int32_t>(pet.size()));
}

int NeglectOf(const Bytes& pet) { return pet[pet::StatTable[pet::Neglect].Offset]; }

// A stat the rescue reads or writes holds more than its byte: the three
// bytes after it, the upper ones of the four the game keeps, are not all 0.
bool HasAWideStat(const Bytes& pet) {
  for (const pet::StatRow row :
       {pet::Neglect, pet::Energy, pet::Fullness, pet::Fatness, pet::Catnipped, pet::Horniness}) {
    const auto offset = static_cast<std::size_t>(pet::StatTable[row].Offset);
    if (pet[offset + 1] != 0 || pet[offset + 2] != 0 || pet[offset + 3] != 0) return true;
  }
  return false;
}

// Whether a marker's text, or the byte after it, lies in pet's bytes
// [from, to].
bool MarkerWithin(const Bytes& pet, std::size_t from, std::size_t to) {
  for (const std::string_view text : {"p.f.magicpetzIII", "PfMaGiCpEtZIII", "PFMAGICPETZIII"}) {
    for (std::size_t at = from > text.size() ? from - text.size() : 0;
         at <= to && at + text.size() <= pet.size(); ++at) {
      if (std::memcmp(pet.data() + at, text.data(), text.size()) == 0) return true;
    }
  }
  return false;
}

// The changed bytes of a rescue, first to last.
std::pair<std::size_t, std::size_t> ChangedSpan(const Bytes& before, const Bytes& after) {
  std::size_t first = before.size(), last = 0;
  for (const pet::Stat& stat : pet::StatTable) {
    const auto offset = static_cast<std::size_t>(stat.Offset);
    if (before[offset] == after[offset]) continue;
    first = std::min(first, offset);
    last = std::max(last, offset);
  }
  return {first, last};
}

// The rescue as the caps allow it: every target ends at or above its cap,
// or the whole neglect went in; none lost what it had; the neglect poured
// in is the neglect, up to the room there was; a target gets some only when
// all before it are full. What was not poured in is dropped where the
// checksums are written anew, and stays in neglect elsewhere.
void CheckRescue(const Bytes& before, const Bytes& after, bool dropsTheRest) {
  const int neglect = NeglectOf(before);
  int room = 0, poured = 0;
  bool earlierFull = true;
  for (const pet::StatRow row : pet::RescueTargets) {
    const pet::Stat& stat = pet::StatTable[row];
    const int was = before[stat.Offset], is = after[stat.Offset];
    CHECK(is >= was);
    CHECK(is <= std::max(was, static_cast<int>(stat.Cap)));
    if (is > was) CHECK(earlierFull);
    room += std::max(0, stat.Cap - was);
    poured += is - was;
    earlierFull = earlierFull && is >= stat.Cap;
  }
  CHECK(poured == std::min(neglect, room));
  CHECK(NeglectOf(after) == (dropsTheRest ? 0 : neglect - poured));
}

// One pet file through the load, the report, the rescue and the save.
void CheckPet(const std::string& folder, const std::string& path, const Bytes& before) {
  WriteAll(path, before.data(), before.size());
  const std::size_t size = before.size();
  const bool fits = size >= static_cast<std::size_t>(pet::MinimumPetSize) &&
                    size <= static_cast<std::size_t>(pet::ImageCapacity);
  const pet::GameChecksums sums = Count(before);
  const bool refusedForItsChecksums = sums.Recognised && !sums.Verified();
  const bool refusedForAWideStat = sums.Verified() && HasAWideStat(before);

  std::optional<pet::LoadedPet> loaded;
  try {
    loaded = pet::LoadPet(path);
  } catch (const pet::PetFileError& refusal) {
    CHECK(!fits || refusedForItsChecksums || refusedForAWideStat);
    CHECK(std::strlen(refusal.what()) > path.size());
    CHECK(ReadAll(path) == before);
    return;
  }
  CHECK(fits && !refusedForItsChecksums && !refusedForAWideStat);
  // Said of exactly the pets whose checksums could not be checked.
  CHECK(pet::UncheckedChecksumsNote().empty() == sums.Recognised);
  CHECK(pet::PetImage.Size == static_cast<std::int32_t>(size));
  CHECK(std::memcmp(pet::PetImage.Data, before.data(), size) == 0);

  testing_support::RecordedLines report;
  pet::ShowStats(report);
  CHECK(report.lines.size() == 12);
  for (std::size_t row = 0; row < pet::StatTable.size(); ++row) {
    const pet::Stat& stat = pet::StatTable[row];
    CHECK(report.lines[row + 1] == std::to_string(before[stat.Offset]) + stat.Label);
  }

  const int neglect = NeglectOf(before);
  const pet::RescueResult rescue = pet::RedistributeNeglect();
  CHECK(rescue.Neglect == neglect);
  if (!rescue.Changed()) {
    // As the command ends a rescue with nothing to write: the pet is let
    // go, so that the next input's write does not wait on its guard.
    pet::ClearAbandonedTemporary(*loaded);
    CHECK(ReadAll(path) == before);
    CHECK(std::memcmp(pet::PetImage.Data, before.data(), size) == 0);
    CHECK(rescue.Left == neglect);
    switch (rescue.Outcome) {
      case pet::RescueOutcome::NoNeglect:
        CHECK(neglect == 0);
        break;
      case pet::RescueOutcome::NoRoom:
        CHECK(neglect != 0 && !sums.Verified());
        for (const pet::StatRow row : pet::RescueTargets) {
          CHECK(before[pet::StatTable[row].Offset] >= pet::StatTable[row].Cap);
        }
        break;
      case pet::RescueOutcome::MarkersInTheWay:
        CHECK(neglect != 0);
        break;
      default:
        CHECK(false);
    }
    return;
  }

  pet::SavePet(*loaded);
  const Bytes after = ReadAll(path);
  CHECK(after.size() == size);
  for (std::size_t offset = 0; offset < size; ++offset) {
    if (IsRescueByte(offset) || (sums.Verified() && IsChecksumByte(offset))) continue;
    CHECK(after[offset] == before[offset]);
  }
  CheckRescue(before, after, sums.Verified());
  CHECK(rescue.Left == NeglectOf(after));
  CHECK((rescue.Outcome == pet::RescueOutcome::Cleared) == (rescue.Left == 0));
  if (sums.Verified()) {
    // What the game checks, over the payload it found before, and the same
    // markers found again: the rescued pet loads as any other.
    CHECK(testing_support::GameChecksumsHold(after, static_cast<std::size_t>(sums.Markers.back())));
    CHECK(Count(after).Markers == sums.Markers);
    pet::LoadPet(path, pet::LoadFor::Reading);
  } else {
    CHECK(testing_support::ByteSum(after) == testing_support::ByteSum(before));
    // No sum the game could compute between markers changed: none lies in
    // or between the changed stats, before the rescue or after it.
    const auto [first, last] = ChangedSpan(before, after);
    CHECK(!MarkerWithin(before, first, last) && !MarkerWithin(after, first, last));
  }
  CHECK(Entries(folder) == std::vector<std::string>{"fuzz.pet"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = Folder();
  static const std::string path = folder + "/fuzz.pet";
  Bytes pet(data, data + size);
  CheckPet(folder, path, pet);
  // Mutations rarely keep both checksums right: make them right.
  const pet::GameChecksums sums = Count(pet);
  if (sums.Recognised && !sums.Verified()) {
    testing_support::SetGameChecksums(pet, static_cast<std::size_t>(sums.Markers.back()));
    CheckPet(folder, path, pet);
  }
  return 0;
}

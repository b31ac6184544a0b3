#include "tests/faults/fault_support.h"

#include <filesystem>

#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace fault_support {

namespace {

std::function<int(pet::SaveStep)> CurrentHook;

int CallCurrentHook(pet::SaveStep step) { return CurrentHook(step); }

}  // namespace

StepHook::StepHook(std::function<int(pet::SaveStep)> onStep) {
  CurrentHook = std::move(onStep);
  pet::InstalledSaveFaultHook = CallCurrentHook;
}

StepHook::~StepHook() {
  pet::InstalledSaveFaultHook = nullptr;
  CurrentHook = nullptr;
}

std::map<std::string, Bytes> Snapshot(const std::string& folder) {
  std::map<std::string, Bytes> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    entries[name] = entry.is_regular_file() && !entry.is_symlink()
                        ? testing_support::ReadFile(entry.path().string())
                        : Bytes{};
  }
  return entries;
}

}  // namespace fault_support

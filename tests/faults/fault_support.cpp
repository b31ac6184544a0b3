#include "tests/faults/fault_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <stdexcept>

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

int InChild(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int status = 0;
    try {
      body();
    } catch (...) {
      status = 1;
    }
    // _exit: the child must not run the test framework's exit handlers.
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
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

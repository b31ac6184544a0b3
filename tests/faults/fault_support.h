#pragma once

#include <functional>
#include <map>
#include <string>

#include "pet/fault_seam.h"
#include "tests/test_files.h"

namespace fault_support {

using testing_support::Bytes;

// Calls onStep before every step of a save while it lives; onStep returns
// the errno to fail the step with, or 0.
class StepHook {
 public:
  explicit StepHook(std::function<int(pet::SaveStep)> onStep);
  ~StepHook();
  StepHook(const StepHook&) = delete;
  StepHook& operator=(const StepHook&) = delete;
};

// Runs body in a child process and returns its wait status. The child exits
// with 0 when body returns and with 1 when it throws.
int InChild(const std::function<void()>& body);

// Every entry of folder: regular files with their bytes, others with an
// empty value, so that any change to the folder shows.
std::map<std::string, Bytes> Snapshot(const std::string& folder);

}  // namespace fault_support

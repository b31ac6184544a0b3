#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/test_files.h"

namespace testing_support {

// A path that holds no pet file, which the load refuses with the path and
// the problem named, before it copies anything.
struct HostileInput {
  const char* name;
  // Prepares the folder and returns the path to load.
  std::function<std::string(const TempDir& dir)> prepare;
  std::errc code;
  // What the failure says after "PATH: ".
  std::string problem;
};

inline void PrintTo(const HostileInput& input, std::ostream* out) { *out << input.name; }

// The inputs every front end meets through the core alike: missing, empty,
// too short, too large, a folder, a pipe and a device.
std::vector<HostileInput> HostileInputs();

}  // namespace testing_support

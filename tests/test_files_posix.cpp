// The POSIX side of the tests' helpers that differ between systems.
#include <sys/stat.h>

#include <stdexcept>

#include "tests/test_files.h"

namespace testing_support {

std::string MakePipe(const TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make the pipe " + path);
  return path;
}

// Endless: a load that did not refuse it would read until killed.
std::string DevicePath() { return "/dev/zero"; }
std::string DeviceRefusal() { return "is not a pet file but a device, pipe or socket"; }

bool HasPosixModes() { return true; }

}  // namespace testing_support

// The Windows side of the tests' helpers that differ between systems.
#include "tests/test_files.h"

namespace testing_support {

// Windows keeps pipes in a namespace of their own, outside every folder;
// the pet core refuses one by its name, without opening it.
std::string MakePipe(const TempDir& dir, const std::string& name) {
  return R"(\\.\pipe\)" + dir.Path().filename().string() + "-" + name;
}

// A name Windows takes for a device in any folder.
std::string DevicePath() { return "NUL"; }
std::string DeviceRefusal() {
  return "is not a pet file: Windows keeps this name for a device in every folder, whatever its "
         "extension (such as CON, PRN, AUX, NUL, COM1 or LPT1)";
}

bool HasPosixModes() { return false; }

}  // namespace testing_support

#pragma once

#include <string>
#include <vector>

namespace testing_support {

// One run of pellorin-cli, in this process: its exit status and what it
// wrote to standard output and standard error.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};
CliRun RunCli(const std::vector<std::string>& args);

}  // namespace testing_support

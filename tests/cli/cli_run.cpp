/*
 * Runs the command line in this process against two string streams and returns what they caught.
 */
#include "tests/cli/cli_run.h"

#include <sstream>

#include "cli/cli.h"

namespace testing_support {

CliRun RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace testing_support

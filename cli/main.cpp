#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/standard_streams.h"
#include "pet/interrupt_cleanup.h"

int main(int argc, char* argv[]) {
  pet::RemoveTemporaryOnInterrupt();
  const auto outputBuffer = cli::OpenStandardStream(cli::StandardStream::Output);
  const auto errorBuffer = cli::OpenStandardStream(cli::StandardStream::Error);
  std::ostream out(outputBuffer.get());
  std::ostream err(errorBuffer.get());
  // Each message on its own as soon as it is complete, as std::cerr does.
  err.setf(std::ios::unitbuf);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = cli::RunCli(args, out, err);
  out.flush();
  return status;
}

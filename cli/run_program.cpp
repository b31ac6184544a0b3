#include <ostream>

#include "cli/cli.h"
#include "cli/standard_streams.h"
#include "pet/interrupt_cleanup.h"

namespace cli {

int RunProgram(const std::vector<std::string>& args) {
  // Ctrl+C, a signal or closing the console during a save removes its temporary.
  pet::RemoveTemporaryOnInterrupt();
  const auto outputBuffer = OpenStandardStream(StandardStream::Output);
  const auto errorBuffer = OpenStandardStream(StandardStream::Error);
  std::ostream out(outputBuffer.get());
  std::ostream err(errorBuffer.get());
  // Each message on its own as soon as it is complete, as std::cerr does.
  err.setf(std::ios::unitbuf);
  const int status = RunCli(args, out, err);
  out.flush();
  return status;
}

}  // namespace cli

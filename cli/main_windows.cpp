// pellorin-cli.exe: the arguments arrive as UTF-16 and go to the command as
// UTF-8, as the pet file services take them; the report goes to a console
// as wide text and to files and pipes as UTF-8.
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/standard_streams.h"
#include "pet/interrupt_cleanup.h"
#include "text/wide_text.h"

int wmain(int argc, wchar_t* argv[]) {
  // Ctrl+C or closing the console during a save removes its temporary.
  pet::RemoveTemporaryOnInterrupt();
  const auto outputBuffer = cli::OpenStandardStream(cli::StandardStream::Output);
  const auto errorBuffer = cli::OpenStandardStream(cli::StandardStream::Error);
  std::ostream out(outputBuffer.get());
  std::ostream err(errorBuffer.get());
  err.setf(std::ios::unitbuf);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(pet::ToUtf8(argv[i]));
  const int status = cli::RunCli(args, out, err);
  out.flush();
  return status;
}

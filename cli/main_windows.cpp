// pellorin-cli.exe: the arguments arrive as UTF-16 and go to the command as
// UTF-8, as the pet file services take them; the report goes to the console
// as UTF-8 too.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "pet/interrupt_cleanup.h"
#include "text/wide_text.h"

namespace {

UINT ConsoleCodePage = 0;

// The console keeps its code page after the program ends; give it back.
void RestoreConsoleCodePage() {
  if (ConsoleCodePage != 0) ::SetConsoleOutputCP(ConsoleCodePage);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  // Ctrl+C or closing the console during a save removes its temporary.
  pet::RemoveTemporaryOnInterrupt();
  ConsoleCodePage = ::GetConsoleOutputCP();
  if (ConsoleCodePage != 0 && ::SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(pet::ToUtf8(argv[i]));
  return cli::RunCli(args, std::cout, std::cerr);
}

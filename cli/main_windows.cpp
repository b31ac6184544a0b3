// pellorin-cli.exe: the arguments arrive as UTF-16 and go to the command as
// UTF-8, as the pet file services take them; the report goes to a console
// as wide text and to files and pipes as UTF-8.
#include <windows.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "text/wide_text.h"

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(text::ToUtf8(argv[i]));
  return cli::RunProgram(args);
}

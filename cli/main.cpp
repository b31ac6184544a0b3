#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "pet/interrupt_cleanup.h"

int main(int argc, char* argv[]) {
  pet::RemoveTemporaryOnInterrupt();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cli::RunCli(args, std::cout, std::cerr);
}

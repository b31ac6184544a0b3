/*
 * Hands the arguments after the program name to RunProgram and returns its status.
 */
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char* argv[]) { return cli::RunProgram({argv + 1, argv + argc}); }

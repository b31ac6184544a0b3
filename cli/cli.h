#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

inline constexpr int ExitAllHandled = 0;
inline constexpr int ExitSomeFailed = 1;
inline constexpr int ExitUsage = 2;

// Runs pellorin-cli with its arguments (without the program name); report
// lines go to out, failures and usage errors to err. Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The program's whole run, for both mains: the interrupt clean-up, RunCli on
// the standard streams, and its exit status.
int RunProgram(const std::vector<std::string>& args);

}  // namespace cli

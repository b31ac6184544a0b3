// pellorin-cli interrupted by a signal while it saves: it removes its
// temporary file and ends, and every pet file is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pet/pet_image.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;

// Starts pellorin-cli with args, its standard output on a pipe.
pid_t Start(const std::vector<std::string>& args, int& output) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    std::vector<char*> argv{const_cast<char*>(PELLORIN_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(PELLORIN_CLI, argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  output = pipeEnds[0];
  return child;
}

// Reads the child's output until it has printed text, which it flushes just
// before it starts writing the pet file.
bool ReadUntil(int output, const std::string& text) {
  std::string seen;
  char buffer[4096];
  while (seen.find(text) == std::string::npos) {
    const ssize_t n = ::read(output, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

class InterruptedCli : public testing::TestWithParam<int> {};

TEST_P(InterruptedCli, RemovesItsTemporaryAndLeavesEveryPetWhole) {
  const int signal = GetParam();
  TempDir dir;
  // Large pets, so that the signal lands while a save is writing.
  const Bytes original = MakePet(pet::ImageCapacity, Runaway);
  const Bytes rescued = MakePet(pet::ImageCapacity, RunawayRescued);
  std::vector<std::string> args{"rescue"};
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) {
    names.push_back("Pet" + std::to_string(i) + ".pet");
    WriteFile(dir.File(names.back()), original);
    args.push_back(dir.File(names.back()));
  }

  int output = -1;
  const pid_t child = Start(args, output);
  ASSERT_GT(child, 0);
  // The first "new info" block, flushed in one piece: the first save starts.
  const bool reached = ReadUntil(output, "new info\n");
  ::kill(child, signal);
  ::close(output);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  ASSERT_TRUE(reached);
  ASSERT_TRUE(WIFSIGNALED(status)) << "pellorin-cli ended on its own, status " << status;
  EXPECT_EQ(WTERMSIG(status), signal);
  EXPECT_EQ(dir.Entries(), names);
  for (const std::string& name : names) {
    const Bytes held = ReadFile(dir.File(name));
    EXPECT_TRUE(held == original || held == rescued) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCli, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace

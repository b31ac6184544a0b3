// pellorin-cli interrupted by a signal while it saves: it removes its
// temporary file and ends, and every pet file is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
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
    // SIGQUIT would leave a core dump in the working folder.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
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

bool HasTemporary(const TempDir& dir) {
  for (const std::string& name : dir.Entries()) {
    if (name.ends_with("~pellorin-save")) return true;
  }
  return false;
}

// Stops the child at a moment when one of its temporaries exists, and
// leaves it stopped. False if no such moment came within ten seconds.
bool StopWhileATemporaryExists(pid_t child, const TempDir& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!HasTemporary(dir)) {
      // Leaves the processor to the child, whose save it waits for.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    ::kill(child, SIGSTOP);
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    // Still there with the child stopped: the signal will find it.
    if (HasTemporary(dir)) return true;
    ::kill(child, SIGCONT);
  }
  return false;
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
  const bool caughtSaving = reached && StopWhileATemporaryExists(child, dir);
  // Delivered when the child goes on; its output pipe is closed by then, as
  // a pager's would be.
  ::kill(child, signal);
  ::close(output);
  ::kill(child, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  ASSERT_TRUE(reached);
  ASSERT_TRUE(caughtSaving) << "no save was under way when the signal came";
  ASSERT_TRUE(WIFSIGNALED(status)) << "pellorin-cli ended on its own, status " << status;
  EXPECT_EQ(WTERMSIG(status), signal);
  EXPECT_EQ(dir.Entries(), names);
  for (const std::string& name : names) {
    const Bytes held = ReadFile(dir.File(name));
    EXPECT_TRUE(held == original || held == rescued) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCli,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace

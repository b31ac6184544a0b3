// The POSIX half of the fault tests' helpers: a body run in a child process.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "pet/save_pet.h"
#include "tests/faults/fault_support.h"

namespace fault_support {

int InChild(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int status = 0;
    try {
      body();
    } catch (...) {
      status = 1;
    }
    // _exit: the child must not run the test framework's exit handlers.
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
}

void LeaveUnfinishedCopy(const std::string& path) {
  const int status = InChild([&] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    LoadAndRescue(path);
    int blocks = 0;
    StepHook hook([&](pet::SaveStep step) {
      if (step == pet::SaveStep::WriteBlock && ++blocks == 2) ::raise(SIGKILL);
      return 0;
    });
    pet::SavePet(path);
  });
  if (!WIFSIGNALED(status)) throw std::runtime_error("the save to leave a copy was not killed");
}

}  // namespace fault_support

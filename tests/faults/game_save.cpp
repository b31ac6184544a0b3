// The POSIX half of the fault tests' helpers: another program saving the pet.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/faults/fault_support.h"

namespace fault_support {

namespace {

constexpr char SaveDone = 'd';
constexpr char SaveWaits = 'w';

void Tell(int pipe, char what) {
  while (::write(pipe, &what, 1) < 0 && errno == EINTR) {
  }
}

// Waits, a few seconds at most, until child sleeps in its open of the pet,
// held back by the rescue's guard (a lease), so that the save it then makes
// is the one the test places at its step, not one that opens the pet later.
void WaitUntilBlockedOnTheGuard(pid_t child) {
  const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
  for (int tries = 0; tries < 500; ++tries) {
    std::ifstream in(wchan);
    std::string where;
    std::getline(in, where);
    if (where.find("break_lease") != std::string::npos) return;
    ::usleep(10'000);
  }
}

}  // namespace

GameSave::GameSave(const std::string& path, bool opensIt, std::function<void()> save) {
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A copy of the rescue's open pet file would keep its guard after the
    // rescue closes it: the child holds nothing but its end of the pipe.
    const int told = ::dup2(ends[1], 3);
    ::close_range(4, ~0U, 0);
    // The test may have stopped listening by the end.
    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;
    try {
      if (opensIt) {
        const int probe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe >= 0) {
          ::close(probe);
        } else if (errno == EWOULDBLOCK) {
          Tell(told, SaveWaits);
        }
      }
      save();
    } catch (...) {
      status = 1;
    }
    Tell(told, SaveDone);
    ::_exit(status);
  }
  child_ = child;
  ::close(ends[1]);
  char what = 0;
  while (::read(ends[0], &what, 1) < 0 && errno == EINTR) {
  }
  ::close(ends[0]);
  waited_ = what == SaveWaits;
  if (waited_) WaitUntilBlockedOnTheGuard(child);
}

HeldOpenGame::HeldOpenGame(const std::string& path, const Bytes& save, int user) {
  int go[2];
  int done[2];
  if (::pipe(go) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(done) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Made before any rescue opens the pet: nothing of one to inherit.
    ::close(go[1]);
    ::close(done[0]);
    const int told = go[0];
    const int tell = done[1];
    ::signal(SIGPIPE, SIG_IGN);
    if (user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(user)) != 0 ||
                      ::setuid(static_cast<uid_t>(user)) != 0)) {
      ::_exit(3);
    }
    const int pet = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    Tell(tell, pet >= 0 ? SaveWaits : SaveDone);
    if (pet < 0) ::_exit(1);
    char what = 0;
    ssize_t n = 0;
    while ((n = ::read(told, &what, 1)) < 0 && errno == EINTR) {
    }
    // Told to end without saving.
    if (n != 1) ::_exit(0);
    std::size_t written = 0;
    while (written < save.size()) {
      const ssize_t w =
          ::pwrite(pet, save.data() + written, save.size() - written, static_cast<off_t>(written));
      if (w <= 0) ::_exit(1);
      written += static_cast<std::size_t>(w);
    }
    const bool saved = ::fsync(pet) == 0 && ::close(pet) == 0;
    Tell(tell, SaveDone);
    ::_exit(saved ? 0 : 1);
  }
  child_ = child;
  ::close(go[0]);
  ::close(done[1]);
  go_ = go[1];
  done_ = done[0];
  char what = 0;
  while (::read(done_, &what, 1) < 0 && errno == EINTR) {
  }
  opened_ = what == SaveWaits;
}

HeldOpenGame::~HeldOpenGame() {
  ::close(go_);
  ::close(done_);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool HeldOpenGame::SaveNow() {
  Tell(go_, SaveWaits);
  char what = 0;
  ssize_t n = 0;
  while ((n = ::read(done_, &what, 1)) < 0 && errno == EINTR) {
  }
  return n == 1 && what == SaveDone;
}

GameSave::~GameSave() { Finish(); }

bool GameSave::Finish() {
  if (finished_) return succeeded_;
  finished_ = true;
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  succeeded_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return succeeded_;
}

}  // namespace fault_support

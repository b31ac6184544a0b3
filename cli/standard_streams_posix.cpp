#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "cli/held_output.h"
#include "cli/standard_streams.h"

namespace cli {

namespace {

// write(2) with SIGPIPE held back: a write to a closed pipe fails with EPIPE
// and the signal it raised is taken back, so that it does not end the
// process. A SIGPIPE sent from outside meanwhile (kill) is still delivered
// once the write is done, and the interrupt handler removes a save's
// temporary as ever.
ssize_t WriteWithoutPipeSignal(int descriptor, const char* data, std::size_t size) {
  sigset_t pipeSignal, before, pending;
  ::sigemptyset(&pipeSignal);
  ::sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  const bool sentFromOutside = ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE);
  const ssize_t written = ::write(descriptor, data, size);
  const int error = errno;
  if (written < 0 && error == EPIPE && !sentFromOutside) {
    const timespec noWait{};
    ::sigtimedwait(&pipeSignal, nullptr, &noWait);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

// Keeps what is put in until the stream is flushed, so that a failure is
// seen, with its errno, by the flush that the command checks.
class DescriptorBuffer : public HeldOutput {
 public:
  explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) {
    // Only a pipe or a socket raises SIGPIPE; a file or a terminal spares
    // each write the three calls of holding it back.
    struct stat status {};
    mayRaisePipeSignal_ =
        ::fstat(descriptor, &status) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
  }

 protected:
  int sync() override {
    // What could not be written is dropped: the report it belonged to is
    // lost either way, and the next one may get through. The buffer keeps
    // its room for the next report.
    int result = 0;
    for (std::size_t done = 0; done < pending_.size();) {
      const char* rest = pending_.data() + done;
      const std::size_t size = pending_.size() - done;
      const ssize_t written = mayRaisePipeSignal_ ? WriteWithoutPipeSignal(descriptor_, rest, size)
                                                  : ::write(descriptor_, rest, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        if (written == 0) errno = EIO;
        result = -1;
        break;
      }
      done += static_cast<std::size_t>(written);
    }
    pending_.clear();
    return result;
  }

 private:
  int descriptor_;
  bool mayRaisePipeSignal_;
};

}  // namespace

std::unique_ptr<std::streambuf> OpenStandardStream(StandardStream which) {
  return std::make_unique<DescriptorBuffer>(which == StandardStream::Output ? STDOUT_FILENO
                                                                            : STDERR_FILENO);
}

}  // namespace cli

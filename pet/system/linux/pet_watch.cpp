// The watch that guards the pet where the kernel gives no lease.
#include "pet/system/linux/pet_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pet::system {

namespace {

// What the pet's own rescue never does to the file it loaded (it only ever
// opens it for reading, and moves it by renaming): any of these is another
// program writing it. A truncation shows as a modification; a save by
// rename over the pet changes which file the pet's name holds, which the
// save's own checks see.
constexpr std::uint32_t WriterEvents = IN_MODIFY | IN_CLOSE_WRITE;

struct Watch {
  int descriptor = -1;
  int events = -1;  // the inotify instance
  bool written = false;
};

Watch Current;

}  // namespace

std::error_code WatchForWriters(int descriptor) {
  EndWatch(Current.descriptor);
  const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (events < 0) return {errno, std::generic_category()};
  // Through the open file itself, so that the watch is on the file loaded
  // whatever its name holds by now.
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  if (::inotify_add_watch(events, self.c_str(), WriterEvents) < 0) {
    const std::error_code error(errno, std::generic_category());
    ::close(events);
    return error;
  }
  Current = {descriptor, events, false};
  return {};
}

bool IsWatched(int descriptor) { return descriptor >= 0 && Current.descriptor == descriptor; }

bool WrittenSinceWatched(int descriptor) {
  if (!IsWatched(descriptor)) return false;
  alignas(inotify_event) char queued[4096];
  for (;;) {
    const ssize_t n = ::read(Current.events, queued, sizeof queued);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(queued + at);
      // A queue that overflowed may have lost a write.
      if ((event->mask & (WriterEvents | IN_Q_OVERFLOW)) != 0) Current.written = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return Current.written;
}

void EndWatch(int descriptor) noexcept {
  if (!IsWatched(descriptor)) return;
  ::close(Current.events);
  Current = {};
}

}  // namespace pet::system

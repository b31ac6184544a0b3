#pragma once

#include <system_error>

namespace pet::system {

// The guard where the kernel gives no lease (see GuardAgainstWriters in
// pet/system/file_calls.h): an inotify watch on the file the load opened.
// It sees every write, truncation and close after writing through this
// kernel once set. One watch at a time.

// Watches the open file descriptor for other programs' writes from now on.
std::error_code WatchForWriters(int descriptor);

bool IsWatched(int descriptor);

// Whether the file watched through descriptor was written, cut short or
// closed after writing since the watch began. One read of what the kernel
// queued.
bool WrittenSinceWatched(int descriptor);

// Ends the watch on descriptor, if it is the file watched, before it is
// closed.
void EndWatch(int descriptor) noexcept;

}  // namespace pet::system

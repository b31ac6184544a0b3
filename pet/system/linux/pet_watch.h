#pragma once

#include <system_error>

namespace pet::system {

// The guard where the kernel gives no lease (not the pet's owner, or no
// leases on the file system): an inotify watch on the file the load opened,
// which anyone who may read it can set. It sees every write, truncation and
// close after writing through this kernel once set, not a program that had
// the file open and writes only after the watch. One watch at a time.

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

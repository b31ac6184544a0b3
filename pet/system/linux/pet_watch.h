#pragma once

#include <system_error>

namespace pet::system {

// The guard for a user the kernel gives no lease (not the pet's owner, or a
// file system without leases): an inotify watch on the file the load
// opened, which any user who may read it can set. It sees every write and
// truncation that goes through this machine's kernel once it is set, and
// every close of the file by a program that had it open for writing; it
// cannot see a program that has the file open for writing and writes
// nothing until the watch is gone. One watch at a time, as one rescue runs
// at a time.

// Watches the open file descriptor for other programs' writes from now on.
std::error_code WatchForWriters(int descriptor);

// Whether descriptor is the file watched.
bool IsWatched(int descriptor);

// Whether the file watched through descriptor was written, cut short or
// closed after writing since the watch began. One read of what the kernel
// queued.
bool WrittenSinceWatched(int descriptor);

// Ends the watch on descriptor, if it is the file watched, before it is
// closed.
void EndWatch(int descriptor) noexcept;

}  // namespace pet::system

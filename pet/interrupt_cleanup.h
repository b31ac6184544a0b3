#pragma once

namespace pet {

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a save under
// way before the process ends with that signal, so that an interrupted
// rescue leaves only the pet file, whole. For programs that keep the
// signals' default action, such as the command line tool.
void RemoveTemporaryOnInterrupt();

// The save tells the handler which temporary file to remove, if any. Both
// are async-signal-safe and do not allocate.
void NoteTemporaryFile(const char* name) noexcept;
void ForgetTemporaryFile() noexcept;

}  // namespace pet

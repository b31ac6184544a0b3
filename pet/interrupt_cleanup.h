#pragma once

namespace pet {

// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (Ctrl+C or closing the
// console on Windows) remove a save's temporary before the process ends,
// leaving only the pet file, whole. Once at start-up, in programs that keep
// those signals' default action.
void RemoveTemporaryOnInterrupt();

}  // namespace pet

#pragma once

namespace pet {

// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (Ctrl+C or closing the
// console on Windows) remove the temporary file of a save under way before
// the process ends, so that an interrupted rescue leaves only the pet file,
// whole. For programs that keep those signals' default action, such as the
// command line tool and the window; call it once at start-up.
void RemoveTemporaryOnInterrupt();

}  // namespace pet

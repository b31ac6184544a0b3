#pragma once

#include <memory>
#include <streambuf>

namespace cli {

enum class StandardStream { Output, Error };

// The process's standard output or error as a stream buffer that writes
// only when flushed. A failed write sets errno (EPIPE for a closed
// pipe, ENOSPC for a full disk) and fails the flush; a closed pipe never
// ends the process with SIGPIPE, so that the run can say so and end with
// status 1. On Windows a console gets wide text, files and pipes UTF-8.
std::unique_ptr<std::streambuf> OpenStandardStream(StandardStream which);

}  // namespace cli

#pragma once

#include <string_view>

namespace pet {

// The ordered list of text lines the user reads: the window's memo, or
// standard output for the command line.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Clear() = 0;
  virtual void Append(std::string_view line) = 0;
};

}  // namespace pet

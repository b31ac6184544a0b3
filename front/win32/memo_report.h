#pragma once

#include <windows.h>

#include "pet/report_sink.h"

namespace front::win32 {

// The report as the lines of the memo, an edit control.
class MemoReport : public pet::ReportSink {
 public:
  explicit MemoReport(HWND memo) : memo_(memo) {}
  void Clear() override;
  void Append(std::string_view line) override;

 private:
  HWND memo_;
};

}  // namespace front::win32

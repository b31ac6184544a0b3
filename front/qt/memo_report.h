#pragma once

#include "pet/report_sink.h"

class QPlainTextEdit;

namespace front::qt {

// The report as the lines of the memo.
class MemoReport : public pet::ReportSink {
 public:
  explicit MemoReport(QPlainTextEdit& memo) : memo_(memo) {}
  void Clear() override;
  void Append(std::string_view line) override;

 private:
  QPlainTextEdit& memo_;
};

}  // namespace front::qt

#include "front/qt/memo_report.h"

#include <QPlainTextEdit>

namespace front::qt {

void MemoReport::Clear() { memo_.clear(); }

void MemoReport::Append(std::string_view line) {
  // appendPlainText adds a paragraph, so an empty memo gets no empty first line.
  // The report's lines are UTF-8 whatever the locale's character set.
  memo_.appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

}  // namespace front::qt

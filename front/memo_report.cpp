#include "front/memo_report.h"

#include <QPlainTextEdit>

namespace front {

void MemoReport::Clear() { memo_.clear(); }

void MemoReport::Append(std::string_view line) {
  // appendPlainText adds a paragraph, so an empty memo gets no empty first line.
  memo_.appendPlainText(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
}

}  // namespace front

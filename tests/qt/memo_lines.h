#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>

namespace gui_test {

// The memo's lines as the report appended them: none while it is empty.
inline QStringList LinesOf(const QPlainTextEdit& memo) {
  QStringList lines;
  if (memo.document()->isEmpty()) return lines;
  for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
    lines << block.text();
  }
  return lines;
}

}  // namespace gui_test

/*
 * Builds Qt strings from the fixed welcome and credit texts, decoding them as UTF-8 whatever the
 * locale.
 */
#include "front/qt/welcome_text.h"

#include "front/welcome_lines.h"

namespace front {

QStringList WelcomeLines() {
  QStringList lines;
  for (const char* line : WelcomeLineTexts) lines << QString::fromUtf8(line);
  return lines;
}

QString CreditText() { return QString::fromUtf8(CreditLine); }

QString AcknowledgementText() { return QString::fromUtf8(AcknowledgementLine); }

}  // namespace front

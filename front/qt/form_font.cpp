#include "front/qt/form_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace front::qt {

QFont FormFont() {
  // Liberation Sans would be closer in look, but "This little tool will bring
  // you your runaways " needs about 205 pixels in it at this size, and the
  // memo has 197. The narrow cut needs about 170; Arial Narrow has its widths.
  const QStringList wanted = {QStringLiteral("MS Sans Serif"),
                              QStringLiteral("Liberation Sans Narrow"),
                              QStringLiteral("Arial Narrow")};
  // Naming a family the machine lacks sends every font look-up through
  // fontconfig's substitutes, some milliseconds of the start-up: name only
  // those it has.
  const QStringList installed = QFontDatabase::families();
  QStringList families;
  for (const QString& family : wanted) {
    if (installed.contains(family, Qt::CaseInsensitive)) families << family;
  }
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace front::qt

#include "front/form_font.h"

#include <QStringList>

namespace front {

QFont FormFont() {
  QFont font;
  // Liberation Sans would be closer in look, but "This little tool will bring
  // you your runaways " needs about 205 pixels in it at this size, and the
  // memo has 197. The narrow cut needs about 170; Arial Narrow has its widths.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans Narrow"),
                    QStringLiteral("Arial Narrow")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace front

/*
 * Builds the icon from an XPM picture compiled into the program.
 */
#include "front/qt/app_icon.h"

#include <QPixmap>

namespace {
#include "pellorin.xpm"
}  // namespace

namespace front::qt {

QIcon AppIcon() { return QIcon(QPixmap(pellorin_xpm)); }

}  // namespace front::qt
